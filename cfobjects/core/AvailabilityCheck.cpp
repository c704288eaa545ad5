#include "cfobjects/core/AvailabilityCheck.h"

#include <utility>

#include "cfobjects/core/Binding.h"

namespace CoreFoundation {

namespace {

bool LoaderHasFunction(std::string_view function, std::string_view library) {
    const std::string name(function);
    const std::string libraryName(library);
    return ::TVFunctionLoaderResolve(libraryName.c_str(), name.c_str()) != nullptr;
}

}  // namespace

AvailabilityCheck::AvailabilityCheck(std::string function, Query query)
    : mFunction(std::move(function)), mQuery(query ? std::move(query) : Query(LoaderHasFunction)) {}

bool AvailabilityCheck::IsAvailable() {
    if (mNeedsCheck) {
        mIsAvailable = mQuery(mFunction, kCarbonFramework);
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
