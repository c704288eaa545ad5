#pragma once

#include <memory>
#include <string>

#include "cfobjects/framework/RuntimeException.h"

namespace fw {

/// An object was cast to a class it is not an instance of.
class IllegalCastException : public RuntimeException {
public:
    IllegalCastException() = default;
    explicit IllegalCastException(std::string message, std::int64_t errorNumber = 0);
    ~IllegalCastException() override;

protected:
    const char* KindName() const noexcept override;
};

/// The framework's checked cast: nil stays nil, an instance of T (or of a
/// subclass) is returned as T, and any other object raises
/// IllegalCastException.
template <class T, class U>
std::shared_ptr<T> CheckedCast(const std::shared_ptr<U>& object) {
    if (!object) return nullptr;
    if (auto cast = std::dynamic_pointer_cast<T>(object)) return cast;
    throw IllegalCastException("Illegal cast.");
}

}  // namespace fw
