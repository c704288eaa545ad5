// CoreFoundation::Write: a property list written to a write stream.
#include <memory>

#include "cfobjects/core/AvailabilityCheck.h"
#include "cfobjects/core/Binding.h"
#include "cfobjects/core/CFError.h"
#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/system/CFWriteStream.h"

namespace CoreFoundation {

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// The references of the list and of the stream, each after its nil check.
CFPropertyListRef ListReference(const std::shared_ptr<CFPropertyList>& list) {
    // A nil list throws before any platform write call, whichever path is taken.
    if (!list) throw fw::NilObjectException();
    return list->Reference();
}

CFWriteStreamRef StreamReference(const std::shared_ptr<CFWriteStream>& stream) {
    if (!stream) throw fw::NilObjectException();
    return static_cast<CFWriteStreamRef>(stream->Reference());
}
#pragma GCC diagnostic pop

}  // namespace

bool Write(const std::shared_ptr<CFPropertyList>& list, const std::shared_ptr<CFWriteStream>& stream,
           std::int64_t format, fw::Text& error) {
    CFIndex written = 0;
    // The newer function is used when the platform reports it, else the linked older one; each
    // path reports its error in its own form.
    if (PropertyListWriteAvailability().IsAvailable()) {
        // The function is resolved before the nil checks, so FunctionNotFoundException can come
        // ahead of NilObjectException.
        const auto write = Resolve<ByName::CFPropertyListWrite>();
        const CFPropertyListRef listRef = ListReference(list);
        const CFWriteStreamRef streamRef = StreamReference(stream);
        CFErrorRef failure = nullptr;
        // Options are 0; the result is the byte count written, 0 on failure.
        written = write(listRef, streamRef, static_cast<CFPropertyListFormat>(format), 0, &failure);
        // The error belongs to the caller: its wrapper gives it back.
        error = failure ? CFType::New<CFError>(CFTypeRef(failure), HasOwnership(true))->Description() : fw::Text();
    } else {
        const CFPropertyListRef listRef = ListReference(list);
        const CFWriteStreamRef streamRef = StreamReference(stream);
        CFStringRef failure = nullptr;
        written = ::CFPropertyListWriteToStream(listRef, streamRef, static_cast<CFPropertyListFormat>(format),
                                                &failure);
        // The older call's error string is adopted so that it is released; no string gives empty
        // text.
        error = fw::PlatformString::Adopt(failure).ToText();
    }
    // Success needs both no error text and at least one byte, so 0 bytes written with no error
    // still counts as failure.
    return error.IsEmpty() && written > 0;
}

}  // namespace CoreFoundation
