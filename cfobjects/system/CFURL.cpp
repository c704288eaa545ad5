#include "cfobjects/system/CFURL.h"

#include <string>

#include "cfobjects/core/Binding.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/PlatformString.h"

namespace CoreFoundation {

namespace {

CFURLRef URLRef(CFTypeRef ref) {
    return static_cast<CFURLRef>(ref);
}

// The buffer sizes Path tries, doubling from the first up to the last.
constexpr std::int64_t kFirstPathBufferSize = 1024;
constexpr std::int64_t kLastPathBufferSize = 65536;

}  // namespace

std::uint64_t CFURL::Event_ClassID() const {
    return ClassID();
}

fw::Variant CFURL::Event_VariantValue() const {
    return fw::Variant(StringValue());
}

std::shared_ptr<CFURL> CFURL::AbsoluteURL() const {
    if (!HoldsReference()) return Allocate<CFURL>();
    return Adopt(::CFURLCopyAbsoluteURL(URLRef(Handle())));
}

std::shared_ptr<CFURL> CFURL::AppendComponent(const fw::Text& component, bool isDirectory) const {
    // A wrapper without a URL has nothing to append to.
    if (!HoldsReference()) return Allocate<CFURL>();
    return Adopt(::CFURLCreateCopyAppendingPathComponent(nullptr, URLRef(Handle()), fw::PlatformString(component),
                                                         isDirectory));
}

void CFURL::Constructor(const std::shared_ptr<CFURL>& base, const fw::Text& text) {
    const CFURLRef baseRef = base ? URLRef(base->Handle()) : nullptr;
    Constructor(::CFURLCreateWithString(nullptr, fw::PlatformString(text), baseRef), HasOwnership(true));
}

void CFURL::Constructor(const fw::Text& text) {
    Constructor(std::shared_ptr<CFURL>(), text);
}

fw::Text CFURL::HostName() const {
    return StringValue(&CFURL::CopyHostName);
}

bool CFURL::IsDecomposable() const {
    if (!HoldsReference()) return false;
    return ::CFURLCanBeDecomposed(URLRef(Handle()));
}

fw::Text CFURL::NetLocation() const {
    return StringValue(&CFURL::CopyNetLocation);
}

fw::Text CFURL::Password() const {
    return StringValue(&CFURL::CopyPassword);
}

fw::Text CFURL::Path(bool resolveAgainstBase) const {
    if (!HoldsReference()) return {};
    for (std::int64_t size = kFirstPathBufferSize; size <= kLastPathBufferSize; size *= 2) {
        fw::ByteBuffer buffer(size);
        if (::CFURLGetFileSystemRepresentation(URLRef(Handle()), resolveAgainstBase, buffer.Data(), size)) {
            return buffer.CString(0).DefineEncoding(fw::TextEncoding::UTF8());
        }
    }
    // No buffer was large enough (or the URL names no file): whatever the
    // platform may have left in the last buffer is not a path.
    return {};
}

std::int64_t CFURL::Port() const {
    if (!HoldsReference()) return -1;
    return ::CFURLGetPortNumber(URLRef(Handle()));
}

fw::Text CFURL::QueryString(const fw::Text&) const {
    return StringValue(&CFURL::CopyQueryString);
}

fw::Text CFURL::Scheme() const {
    return StringValue(&CFURL::CopyScheme);
}

fw::Text CFURL::UserName() const {
    return StringValue(&CFURL::CopyUserName);
}

std::shared_ptr<CFURL> CFURL::BaseURL() const {
    if (!HoldsReference()) return nullptr;
    auto base = New<CFURL>(static_cast<CFTypeRef>(::CFURLGetBaseURL(URLRef(Handle()))), HasOwnership(false));
    if (!base->HoldsReference()) return nullptr;
    return base;
}

fw::Text CFURL::RelativeURL() const {
    if (!HoldsReference()) return {};
    return fw::PlatformString::TextOf(::CFURLGetString(URLRef(Handle())));
}

fw::Text CFURL::StringValue() const {
    if (!HoldsReference()) return {};
    return AbsoluteURL()->RelativeURL();
}

std::shared_ptr<fw::FileItem> CFURL::Item() const {
    if (!HoldsReference()) return nullptr;
    return fw::FileItem::FromPath(StringValue(), fw::FileItem::kPathModeURL);
}

std::uint64_t CFURL::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFURLGetTypeID(); });
}

std::shared_ptr<CFURL> CFURL::CreateFromFilesystemPath(const fw::Text& path, std::int64_t pathStyle,
                                                       bool isDirectory) {
    return Adopt(::CFURLCreateWithFileSystemPath(nullptr, fw::PlatformString(path),
                                                 static_cast<CFURLPathStyle>(pathStyle), isDirectory));
}

std::shared_ptr<CFURL> CFURL::CreateFromPOSIXPath(const fw::Text& path, bool isDirectory) {
    return CreateFromFilesystemPath(path, kCFURLPOSIXPathStyle, isDirectory);
}

std::shared_ptr<CFURL> CFURL::CreateFromHFSPath(const fw::Text& path, bool isDirectory) {
    return CreateFromFilesystemPath(path, kCFURLHFSPathStyle, isDirectory);
}

std::shared_ptr<CFURL> CFURL::CreateFromFSRef(const std::shared_ptr<fw::ByteBuffer>& fsRef) {
    if (!fsRef) throw fw::NilObjectException();
    // The platform reads a whole record: a shorter buffer holds none.
    if (fsRef->Size() < static_cast<std::int64_t>(sizeof(FSRef))) return Allocate<CFURL>();
    return Adopt(::CFURLCreateFromFSRef(nullptr, reinterpret_cast<const FSRef*>(fsRef->Data())));
}

fw::Text CFURL::StringValue(CopyStringValueDelegate copy) const {
    if (!copy) throw fw::NilObjectException();
    if (!HoldsReference()) return {};
    const fw::PlatformString copied = fw::PlatformString::Adopt(copy(this));
    return NotRetainedStringValue(copied.Get());
}

CFStringRef CFURL::CopyHostName(const CFURL* url) {
    if (!url) throw fw::NilObjectException();
    return ::CFURLCopyHostName(URLRef(url->Handle()));
}

CFStringRef CFURL::CopyNetLocation(const CFURL* url) {
    const auto copyNetLocation = Resolve<ByName::CFURLCopyNetLocation>();
    if (!url) throw fw::NilObjectException();
    return copyNetLocation(URLRef(url->Handle()));
}

CFStringRef CFURL::CopyPassword(const CFURL* url) {
    const auto copyPassword = Resolve<ByName::CFURLCopyPassword>();
    if (!url) throw fw::NilObjectException();
    return copyPassword(URLRef(url->Handle()));
}

CFStringRef CFURL::CopyQueryString(const CFURL* url) {
    if (!url) throw fw::NilObjectException();
    // No escapes are to be replaced: the query comes back as written.
    return ::CFURLCopyQueryString(URLRef(url->Handle()), nullptr);
}

CFStringRef CFURL::CopyScheme(const CFURL* url) {
    if (!url) throw fw::NilObjectException();
    return ::CFURLCopyScheme(URLRef(url->Handle()));
}

CFStringRef CFURL::CopyUserName(const CFURL* url) {
    if (!url) throw fw::NilObjectException();
    return ::CFURLCopyUserName(URLRef(url->Handle()));
}

std::shared_ptr<CFURL> CFURL::Adopt(CFURLRef owned) {
    return New<CFURL>(static_cast<CFTypeRef>(owned), HasOwnership(true));
}

}  // namespace CoreFoundation
