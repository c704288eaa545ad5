#include "cfobjects/core/AvailabilityCheck.h"

#include <utility>

#include "cfobjects/core/Binding.h"
#include "cfobjects/framework/FunctionLoader.h"

namespace CoreFoundation {

AvailabilityCheck::AvailabilityCheck(std::string function) : mFunction(std::move(function)) {}

bool AvailabilityCheck::IsAvailable() {
    if (mNeedsCheck) {
        mIsAvailable = fw::FunctionLoader::Exists(fw::Text(mFunction), fw::Text(kCarbonFramework));
        mNeedsCheck = false;
    }
    return mIsAvailable;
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
