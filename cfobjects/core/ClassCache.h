#pragma once

#include <new>
#include <utility>

#include "cfobjects/core/ClassLevelState.h"

namespace CoreFoundation {

/// A class-level cache: a value fetched on first use and kept for the run
/// (a type identifier, an exported constant, a shared wrapper).
///
/// The mark that the cache is filled is set before the fetch runs, so a fetch
/// that fails (raises) is not tried again in the run: the cache then keeps
/// T{}. The value is never destroyed: it lives until the process ends, and no
/// platform call runs at exit. Tests empty every cache at once with
/// ClassLevelState::ResetAllForTests().
///
/// Declared as a function-local static of the class's accessor:
///
///     std::uint64_t CFBundle::ClassID() {
///         static ClassCache<std::uint64_t> cache;
///         return cache.Get([] { return ::CFBundleGetTypeID(); });
///     }
///
/// Like the layer, it is used from one thread.
template <class T>
class ClassCache final : public ClassLevelState {
public:
    ClassCache() { new (&mValue) T(); }
    // The value is left alone on purpose (see above).
    ~ClassCache() {}

    /// The cached value; on the first call (or the first after a reset) the
    /// value `fetch()` gives.
    template <class Fetch>
    const T& Get(Fetch&& fetch) {
        if (!mFilled) {
            mFilled = true;
            mValue = std::forward<Fetch>(fetch)();
        }
        return mValue;
    }

    /// Whether the value has been fetched (or its fetch tried) in this run.
    bool IsFilled() const noexcept { return mFilled; }

private:
    void Reset() noexcept override {
        mFilled = false;
        // Moved out first, so that a destructor running now finds the cache
        // already empty.
        [[maybe_unused]] const T old = std::move(mValue);
        mValue = T();
    }

    bool mFilled = false;
    union {
        T mValue;
    };
};

}  // namespace CoreFoundation
