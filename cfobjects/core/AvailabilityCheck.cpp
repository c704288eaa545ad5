/*
 * Checks once per run whether a named platform function exists. Each check is a function-local
 * static, created on the first call of its accessor, and it caches the answer until Reset restores
 * the needs-check and not-available flags.
 */
#include "cfobjects/core/AvailabilityCheck.h"

#include <utility>

#include "cfobjects/core/Binding.h"
#include "cfobjects/framework/FunctionLoader.h"

namespace CoreFoundation {

AvailabilityCheck::AvailabilityCheck(std::string function) : mFunction(std::move(function)) {}

AvailabilityCheck::~AvailabilityCheck() = default;

bool AvailabilityCheck::IsAvailable() {
    if (mNeedsCheck) {
        mIsAvailable = fw::FunctionLoader::Exists(fw::Text(mFunction), fw::Text(kCarbonFramework));
        // Runs only after Exists returns, so a raised error leaves the check still needed.
        mNeedsCheck = false;
    }
    return mIsAvailable;
}

void AvailabilityCheck::Reset() noexcept {
    mNeedsCheck = true;
    mIsAvailable = false;
}

AvailabilityCheck& PropertyListWriteAvailability() {
    static AvailabilityCheck check("CFPropertyListWrite");
    return check;
}

AvailabilityCheck& BookmarkDataFromFileAvailability() {
    static AvailabilityCheck check("CFURLCreateBookmarkDataFromFile");
    return check;
}

}  // namespace CoreFoundation
