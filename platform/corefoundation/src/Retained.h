// One retain of an object, held for a scope.
#pragma once

#include "Runtime.h"

namespace tv {

// Owns one retain of an object (or nothing) and gives it back when it goes,
// unless detach() handed it on.
class Retained {
public:
    Retained() noexcept = default;
    // Takes over a retain the caller owns.
    explicit Retained(CFTypeRef adopted) noexcept : object_(adopted) {}
    ~Retained() { release(object_); }
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;

    CFTypeRef get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // Gives back the retain held and takes over another.
    void reset(CFTypeRef adopted = nullptr) noexcept {
        release(object_);
        object_ = adopted;
    }
    // Hands the retain to the caller.
    [[nodiscard]] CFTypeRef detach() noexcept {
        CFTypeRef object = object_;
        object_ = nullptr;
        return object;
    }

private:
    CFTypeRef object_ = nullptr;
};

}  // namespace tv
