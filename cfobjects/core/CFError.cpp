/*
 * Wraps a platform error reference. Its code, domain and description are read through by-name
 * functions, and Operator_ConvertMacOSError combines them into a MacOSError.
 * RaiseExceptionAndRelease wraps an error the caller owns, converts it and throws the result.
 */
#include "cfobjects/core/CFError.h"

#include <vector>

#include "cfobjects/core/Binding.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/PlatformString.h"

namespace CoreFoundation {

namespace {

CFErrorRef ErrorRef(CFTypeRef ref) {
    // CFTypeRef points to const, while CFErrorRef does not, so the const is cast away.
    return static_cast<CFErrorRef>(const_cast<void*>(ref));
}

}  // namespace

std::uint64_t CFError::Event_ClassID() const {
    return ClassID();
}

MacOSError CFError::Operator_ConvertMacOSError() const {
    std::vector<fw::Text> parts;
    // Example: domain "D" with a blank description gives the message "D"; with the description
    // "bad" it gives "D: bad".
    for (const fw::Text& part : {Domain().Trim(), Description().Trim()}) {
        if (!part.IsEmpty()) parts.push_back(part);
    }
    const std::int64_t code = Code();
    return MacOSError(code, fw::Text::Join(parts, ": "));
}

std::int64_t CFError::Code() const {
    if (!HoldsReference()) return 0;
    return Resolve<ByName::CFErrorGetCode>()(ErrorRef(Operator_Convert()));
}

fw::Text CFError::Description() const {
    if (!HoldsReference()) return {};
    // Released when done with, also when reading it fails.
    const fw::PlatformString description =
        fw::PlatformString::Adopt(Resolve<ByName::CFErrorCopyDescription>()(ErrorRef(Operator_Convert())));
    return description.ToText();
}

fw::Text CFError::Domain() const {
    if (!HoldsReference()) return {};
    // CFErrorGetDomain follows the platform's Get rule: the caller owns no retain on the domain,
    // unlike the Copy description above.
    return RetainedStringValue(Resolve<ByName::CFErrorGetDomain>()(ErrorRef(Operator_Convert())));
}

std::uint64_t CFError::ClassID() {
    // The cache asks the platform through the lambda only when it has no value yet.
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFErrorGetTypeID(); });
}

void CFError::RaiseExceptionAndRelease(void* error) {
    if (!error) return;
    // The result is thrown after the block ends, so the wrapper and its retain are gone before the
    // exception leaves.
    MacOSError raised(0);
    {
        // The wrapper takes over the caller's retain and gives it back when
        // it goes, also when the conversion fails.
        const auto wrapper = New<CFError>(static_cast<CFTypeRef>(error), HasOwnership(true));
        raised = wrapper->Operator_ConvertMacOSError();
    }
    throw raised;
}

}  // namespace CoreFoundation
