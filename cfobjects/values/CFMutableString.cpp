/*
 * Edits a platform mutable string in place. The constructors build a new mutable string, either
 * from text through a temporary platform string or empty with a capacity. They hand the owned
 * reference to CFType, then give up their own claim with Detach. Each edit first checks for a held
 * reference and valid arguments; some platform functions are resolved by name, others are called
 * directly. NormalizeUnicode turns a form name into the platform's form number by its position in
 * a cached list.
 */
#include "cfobjects/values/CFMutableString.h"

#include "cfobjects/core/Binding.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/framework/IllegalCastException.h"

namespace CoreFoundation {

namespace {

CFMutableStringRef MutableRef(CFTypeRef ref) {
    return static_cast<CFMutableStringRef>(const_cast<void*>(ref));
}

}  // namespace

void CFMutableString::Constructor(const fw::Text& text) {
    fw::PlatformString copy;
    {
        const fw::PlatformString source(text);
        // Adopt takes the retain from the create call, so copy owns the mutable copy. source lives
        // only in this block, which copy outlives.
        copy = fw::PlatformString::Adopt(::CFStringCreateMutableCopy(nullptr, 0, source.Get()));
    }
    CFType::Constructor(static_cast<CFTypeRef>(copy.Get()), HasOwnership(true));
    // Detach runs after the wrapper has taken the reference with HasOwnership(true), so the
    // ownership is not also kept by copy.
    static_cast<void>(copy.Detach());
}

void CFMutableString::Append(const fw::Text& text) {
    if (!HoldsReference()) return;
    const fw::PlatformString appended(text);
    ::CFStringAppend(MutableRef(Handle()), appended.Get());
}

void CFMutableString::Constructor(std::int64_t capacity) {
    fw::PlatformString created = fw::PlatformString::Adopt(::CFStringCreateMutable(nullptr, capacity));
    // Same hand-over as the text constructor: the wrapper takes ownership, then created detaches.
    CFType::Constructor(static_cast<CFTypeRef>(created.Get()), HasOwnership(true));
    static_cast<void>(created.Detach());
}

void CFMutableString::InsertString(const CFStringArgument& string, std::int64_t index) {
    if (!HoldsReference()) return;
    const auto insert = Resolve<ByName::CFStringInsert>();
    // The index is checked against the current length, so an index equal to Length appends. In a
    // 3-unit string, indexes 0 to 3 are accepted and 4 is dropped.
    if (!string || index < 0 || index > Length()) return;
    insert(MutableRef(Handle()), index, string.Get());
}

void CFMutableString::NormalizeUnicode(const fw::Text& formName) {
    const std::vector<fw::Text>& names = NormalizationFormNames();
    CFIndex form = -1;
    // The loop stops at the first match. "nfc" matches position 2, and that position is the form
    // number passed on.
    for (std::size_t i = 0; i < names.size() && form < 0; ++i) {
        if (names[i].EqualsIgnoringCase(formName)) form = static_cast<CFIndex>(i);
    }
    // An unknown name leaves form at -1 and changes nothing.
    if (form < 0 || !HoldsReference()) return;
    ::CFStringNormalize(MutableRef(Handle()), form);
}

void CFMutableString::ToLowercase() {
    if (!HoldsReference()) return;
    const CFLocaleRef locale = ::CFLocaleGetSystem();
    // Without a system locale, nothing is mapped.
    if (!locale) return;
    ::CFStringLowercase(MutableRef(Handle()), locale);
}

void CFMutableString::ToUppercase() {
    if (!HoldsReference()) return;
    const CFLocaleRef locale = ::CFLocaleGetSystem();
    if (!locale) return;
    ::CFStringUppercase(MutableRef(Handle()), locale);
}

void CFMutableString::TrimString(const CFStringArgument& trim) {
    if (!HoldsReference()) return;
    const auto trimString = Resolve<ByName::CFStringTrim>();
    // A nil trim string changes nothing; the function has already been resolved by then.
    if (!trim) return;
    trimString(MutableRef(Handle()), trim.Get());
}

void CFMutableString::TrimWhitespace() {
    if (!HoldsReference()) return;
    Resolve<ByName::CFStringTrimWhitespace>()(MutableRef(Handle()));
}

const std::vector<fw::Text>& CFMutableString::NormalizationFormNames() {
    static ClassCache<std::vector<fw::Text>> cache;
    // The position of a name is the platform's form number.
    return cache.Get([] { return std::vector<fw::Text>{"NFD", "NFKD", "NFC", "NFKC"}; });
}

std::shared_ptr<CFMutableString> CFMutableString::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    return fw::CheckedCast<CFMutableString>(CFType::CreateFromPListFile(file, 2));
}

std::shared_ptr<CFMutableString> CFMutableString::CreateFromPListString(const fw::Text& text) {
    return fw::CheckedCast<CFMutableString>(CFType::CreateFromPListString(text, 2));
}

}  // namespace CoreFoundation
