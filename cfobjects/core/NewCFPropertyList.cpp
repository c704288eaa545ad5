// CoreFoundation::NewCFPropertyList: a wrapper of the property list that
// data or text holds.
#include <memory>

#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/values/CFData.h"

namespace CoreFoundation {

std::shared_ptr<CFPropertyList> NewCFPropertyList(const std::shared_ptr<CFData>& data, std::int64_t mutability,
                                                  fw::Text& error) {
    if (!data) throw fw::NilObjectException();
    CFStringRef reason = nullptr;
    // The mutability number is passed straight through as the platform's option flags, so 0, 1 and
    // 2 select immutable, mutable containers, and mutable containers and leaves.
    const CFPropertyListRef list = ::CFPropertyListCreateFromXMLData(
        nullptr, static_cast<CFDataRef>(data->Handle()), static_cast<CFOptionFlags>(mutability), &reason);
    // The reason is released whatever happens next.
    const fw::PlatformString reasonText = fw::PlatformString::Adopt(reason);
    if (!list) {
        // On failure the platform's reason becomes the error text and nil is returned.
        error = reasonText.ToText();
        return nullptr;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The list came from a Create call, so HasOwnership(true) hands its single retain to the
    // wrapper; taking a retain of its own here would leave one retain never given back.
    const std::shared_ptr<CFType> wrapper =
        CFType::NewObjectPtr(const_cast<void*>(list), HasOwnership(true), mutability);
#pragma GCC diagnostic pop
    error = fw::Text();
    // If the root's wrapper is not a CFPropertyList, the cast gives nil while error stays empty.
    return std::dynamic_pointer_cast<CFPropertyList>(wrapper);
}

std::shared_ptr<CFPropertyList> NewCFPropertyList(const fw::Text& text, std::int64_t mutability, fw::Text& error) {
    // The text's bytes become a new CFData, which the overload above then parses.
    return NewCFPropertyList(CFType::New<CFData>(fw::ByteBuffer::FromText(text)), mutability, error);
}

}  // namespace CoreFoundation
