/*
 * Wraps a platform URL object. A URL can be built from strings, from file items (resolving aliases
 * through bookmark data when the system offers it) and from file-system paths, and the class
 * offers string getters for the URL's parts and many resource-property getters. Those getters
 * share two funnels: StringValue(delegate) runs one of the Copy functions and converts the copied
 * string, while ResourceProperty reads the value under a named key constant through
 * ResourcePropertyForKey and wraps it. Functions that may be absent on the running system are
 * reached through Resolve by name. Platform objects from Create or Copy calls are adopted with
 * ownership or released through Owned at scope end.
 */
#include "cfobjects/system/CFURL.h"

#include <string>

#include "cfobjects/collections/CFArray.h"
#include "cfobjects/core/AvailabilityCheck.h"
#include "cfobjects/core/Binding.h"
#include "cfobjects/core/CFError.h"
#include "cfobjects/core/Carbon.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/values/CFBoolean.h"
#include "cfobjects/values/CFData.h"
#include "cfobjects/values/CFDate.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"

namespace CoreFoundation {

namespace {

CFURLRef URLRef(CFTypeRef ref) {
    return static_cast<CFURLRef>(ref);
}

// The reference of an optional wrapper; nil for none.
template <class T>
CFTypeRef RefOf(const std::shared_ptr<T>& wrapper) {
    return wrapper ? wrapper->Handle() : nullptr;
}

// Releases what the platform handed over, at scope end.
struct Releaser {
    // A null handed back by a Create call is allowed and releases nothing.
    void operator()(const void* ref) const noexcept {
        if (ref) ::CFRelease(ref);
    }
};
using Owned = std::unique_ptr<const void, Releaser>;

// A new T adopting a platform object handed back through a Create call,
// unless an error object came back beside it; nil then and when no object
// came back. Both are the caller's: what is not adopted is released.
template <class T>
std::shared_ptr<T> AdoptUnlessError(CFTypeRef created, CFErrorRef error) {
    // Both results go into Owned before any check, so whichever is not adopted is released on
    // every return path, including the error one.
    Owned object(created);
    const Owned errorObject(error);
    if (error || !object) return nullptr;
    // The object leaves Owned only after the wrapper exists: if New throws, Owned still releases
    // the platform object.
    auto wrapper = CFType::New<T>(object.get(), HasOwnership(true));
    object.release();
    return wrapper;
}

// The buffer sizes Path tries, doubling from the first up to the last.
constexpr std::int64_t kFirstPathBufferSize = 1024;
// The sizes tried are 1024, 2048 and so on up to 65536: seven tries in all.
constexpr std::int64_t kLastPathBufferSize = 65536;

}  // namespace

std::uint64_t CFURL::Event_ClassID() const {
    return ClassID();
}

// The variant form is the absolute URL's string, which is empty for a wrapper without a URL.
fw::Variant CFURL::Event_VariantValue() const {
    return fw::Variant(StringValue());
}

std::shared_ptr<CFURL> CFURL::AbsoluteURL() const {
    // Without a URL there is nothing to make absolute; a fresh wrapper from Allocate is returned
    // instead of nil.
    if (!HoldsReference()) return Allocate<CFURL>();
    // The copy follows the Create rule, so Adopt takes ownership; a null result gives a wrapper
    // that holds no reference.
    return Adopt(::CFURLCopyAbsoluteURL(URLRef(Handle())));
}

std::shared_ptr<CFURL> CFURL::AppendComponent(const CFStringArgument& component, bool isDirectory) const {
    // A wrapper without a URL has nothing to append to.
    if (!HoldsReference()) return Allocate<CFURL>();
    return Adopt(::CFURLCreateCopyAppendingPathComponent(nullptr, URLRef(Handle()), component, isDirectory));
}

void CFURL::Constructor(const std::shared_ptr<CFURL>& base, const CFStringArgument& text) {
    // A nil base passes null, so the text is read on its own; the created URL is handed over by
    // the Create rule and adopted with ownership.
    Constructor(::CFURLCreateWithString(nullptr, text, URLRef(RefOf(base))), HasOwnership(true));
}

void CFURL::Constructor(const std::shared_ptr<fw::FileItem>& item, bool resolveAlias) {
    // A nil item leaves the wrapper without a URL and raises nothing.
    if (!item) return;
    std::shared_ptr<fw::FileItem> file = item;
    // The alias check runs only when resolving is asked for, so a false flag never reads the
    // file's alias state.
    const bool alias = resolveAlias && file->IsAlias();
    bool resolved = false;
    // The first route resolves the alias file's bookmark data to its target, but only when the
    // running system offers that function.
    if (alias && BookmarkDataFromFileAvailability().IsAvailable()) {
        try {
            const auto data = CreateBookmarkDataFromFile(file);
            const auto target = CreateByResolvingBookmarkData(data, 0, nullptr, nullptr);
            if (!target) throw fw::NilObjectException();
            // The target's wrapper is dropped at the end of this block, so its URL is taken
            // without ownership and retained by this wrapper.
            Constructor(target->Handle(), HasOwnership(false));
            resolved = true;
        } catch (...) {
            // Any failure leaves the alias to the child lookup.
        }
    }
    if (resolved) return;
    // The second route for an alias looks the item up again by its name in its parent folder.
    if (alias) {
        const auto parent = file->Parent();
        if (!parent) throw fw::NilObjectException();
        file = parent->Child(file->Name());
    }
    // A failed child lookup raises instead of making a wrapper without a URL.
    if (!file) throw fw::NilObjectException();
    Constructor(CFStringArgument(file->URLPath()));
}

void CFURL::Constructor(const CFStringArgument& text) {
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
    // Each try uses a fresh buffer twice the size of the last; the platform answers false when the
    // path does not fit, so the loop goes on growing up to 65536 bytes.
    for (std::int64_t size = kFirstPathBufferSize; size <= kLastPathBufferSize; size *= 2) {
        fw::ByteBuffer buffer(size);
        if (::CFURLGetFileSystemRepresentation(URLRef(Handle()), resolveAgainstBase, buffer.Data(), size)) {
            // The bytes are read up to the first zero and marked as UTF-8, the encoding of a
            // file-system representation.
            return buffer.CString(0).DefineEncoding(fw::TextEncoding::UTF8());
        }
    }
    // No buffer was large enough (or the URL names no file): whatever the
    // platform may have left in the last buffer is not a path.
    return {};
}

std::int64_t CFURL::Port() const {
    // A wrapper without a URL gets -1, the same answer the platform gives for a URL with no port.
    if (!HoldsReference()) return -1;
    return ::CFURLGetPortNumber(URLRef(Handle()));
}

fw::Text CFURL::QueryString(const fw::Text&) const {
    return StringValue(&CFURL::CopyQueryString);
}

std::shared_ptr<CFURL> CFURL::ResolveAlias(std::uint32_t options) {
    // An unreadable alias property raises. A URL that is not an alias answers itself, shared, not
    // a copy.
    const auto alias = IsAlias();
    if (!alias) throw fw::NilObjectException();
    if (!alias->BooleanValue()) return shared_from_this();
    const auto createData = Resolve<ByName::CFURLCreateBookmarkDataFromFile>();
    CFErrorRef dataError = nullptr;
    // The bookmark data and any error are both owned here and released at scope end; only whether
    // data came back decides whether to go on.
    const Owned data(createData(nullptr, URLRef(Handle()), &dataError));
    const Owned dataErrorObject(dataError);
    if (!data) return nullptr;
    const auto resolve = Resolve<ByName::CFURLCreateByResolvingBookmarkData>();
    Boolean stale = false;
    CFErrorRef error = nullptr;
    // The relative-to URL and the resource keys are both null here; the options pass through
    // unchanged.
    const CFURLRef url = resolve(nullptr, static_cast<CFDataRef>(data.get()), options, nullptr, nullptr, &stale,
                                 &error);
    // A URL handed back together with an error counts as a failure and gives nil.
    return AdoptUnlessError<CFURL>(url, error);
}

fw::Text CFURL::Scheme() const {
    return StringValue(&CFURL::CopyScheme);
}

fw::Text CFURL::UserName() const {
    return StringValue(&CFURL::CopyUserName);
}

std::shared_ptr<CFURL> CFURL::BaseURL() const {
    if (!HoldsReference()) return nullptr;
    // The base is a Get-rule reference, so it is wrapped without ownership. A URL without a base
    // gives a wrapper holding no reference, which is turned into nil below.
    auto base = New<CFURL>(static_cast<CFTypeRef>(::CFURLGetBaseURL(URLRef(Handle()))), HasOwnership(false));
    if (!base->HoldsReference()) return nullptr;
    return base;
}

fw::Text CFURL::RelativeURL() const {
    if (!HoldsReference()) return {};
    const auto string = New<CFString>(static_cast<CFTypeRef>(::CFURLGetString(URLRef(Handle()))),
                                      HasOwnership(false));
    // The platform's string is the URL as written, relative to its base when it has one.
    return string->Operator_ConvertText();
}

fw::Text CFURL::StringValue() const {
    if (!HoldsReference()) return {};
    // Making the URL absolute first folds any base into the string, so the answer is the complete
    // URL.
    return AbsoluteURL()->RelativeURL();
}

std::shared_ptr<fw::FileItem> CFURL::Item() const {
    if (!HoldsReference()) return nullptr;
    // The item is looked up from the absolute URL string in URL path mode.
    return fw::FileItem::FromPath(StringValue(), fw::FileItem::kPathModeURL);
}

bool CFURL::Exists() const {
    // This is true whenever the regular-file property can be read, whatever its value; nil comes
    // only from a wrapper without a URL or a failed read.
    return IsRegularFile() != nullptr;
}

std::shared_ptr<CFDate> CFURL::AttributeModificationDate() const {
    // Each resource getter names the platform's key constant. The value comes back owned and
    // wrapped, or nil when the wrapper has no URL or the read fails.
    return ResourceProperty<CFDate>("kCFURLAttributeModificationDateKey");
}

std::shared_ptr<CFDate> CFURL::ContentAccessDate() const {
    return ResourceProperty<CFDate>("kCFURLContentAccessDateKey");
}

std::shared_ptr<CFDate> CFURL::ContentModificationDate() const {
    return ResourceProperty<CFDate>("kCFURLContentModificationDateKey");
}

std::shared_ptr<CFDate> CFURL::CreationDate() const {
    return ResourceProperty<CFDate>("kCFURLCreationDateKey");
}

std::shared_ptr<CFNumber> CFURL::FileSize() const {
    return ResourceProperty<CFNumber>("kCFURLFileSizeKey");
}

std::shared_ptr<CFNumber> CFURL::HardLinkCount() const {
    return ResourceProperty<CFNumber>("kCFURLLinkCountKey");
}

std::shared_ptr<CFBoolean> CFURL::HasHiddenExtension() const {
    return ResourceProperty<CFBoolean>("kCFURLHasHiddenExtensionKey");
}

std::shared_ptr<CFBoolean> CFURL::IsAlias() const {
    return ResourceProperty<CFBoolean>("kCFURLIsAliasFileKey");
}

std::shared_ptr<CFBoolean> CFURL::IsDirectory() const {
    return ResourceProperty<CFBoolean>("kCFURLIsDirectoryKey");
}

std::shared_ptr<CFBoolean> CFURL::IsExecutable() const {
    return ResourceProperty<CFBoolean>("kCFURLIsExecutableKey");
}

std::shared_ptr<CFBoolean> CFURL::IsHidden() const {
    return ResourceProperty<CFBoolean>("kCFURLIsHiddenKey");
}

std::shared_ptr<CFBoolean> CFURL::IsMountTrigger() const {
    return ResourceProperty<CFBoolean>("kCFURLIsMountTriggerKey");
}

std::shared_ptr<CFBoolean> CFURL::IsPackage() const {
    return ResourceProperty<CFBoolean>("kCFURLIsPackageKey");
}

std::shared_ptr<CFBoolean> CFURL::IsReadable() const {
    return ResourceProperty<CFBoolean>("kCFURLIsReadableKey");
}

std::shared_ptr<CFBoolean> CFURL::IsRegularFile() const {
    return ResourceProperty<CFBoolean>("kCFURLIsRegularFileKey");
}

std::shared_ptr<CFBoolean> CFURL::IsSymbolicLink() const {
    return ResourceProperty<CFBoolean>("kCFURLIsSymbolicLinkKey");
}

std::shared_ptr<CFBoolean> CFURL::IsSystemImmutable() const {
    return ResourceProperty<CFBoolean>("kCFURLIsSystemImmutableKey");
}

std::shared_ptr<CFBoolean> CFURL::IsUserImmutable() const {
    return ResourceProperty<CFBoolean>("kCFURLIsUserImmutableKey");
}

std::shared_ptr<CFBoolean> CFURL::IsVolume() const {
    return ResourceProperty<CFBoolean>("kCFURLIsVolumeKey");
}

std::shared_ptr<CFBoolean> CFURL::IsWritable() const {
    return ResourceProperty<CFBoolean>("kCFURLIsWritableKey");
}

std::shared_ptr<CFNumber> CFURL::LabelNumber() const {
    return ResourceProperty<CFNumber>("kCFURLLabelNumberKey");
}

std::shared_ptr<CFString> CFURL::LocalizedLabel() const {
    return ResourceProperty<CFString>("kCFURLLocalizedLabelKey");
}

std::shared_ptr<CFString> CFURL::LocalizedName() const {
    return ResourceProperty<CFString>("kCFURLLocalizedNameKey");
}

std::shared_ptr<CFString> CFURL::LocalizedTypeDescription() const {
    return ResourceProperty<CFString>("kCFURLLocalizedTypeDescriptionKey");
}

std::shared_ptr<CFString> CFURL::Name() const {
    return ResourceProperty<CFString>("kCFURLNameKey");
}

std::shared_ptr<CFURL> CFURL::ParentDirectoryURL() const {
    return ResourceProperty<CFURL>("kCFURLParentDirectoryURLKey");
}

std::shared_ptr<CFNumber> CFURL::TotalFileAllocatedSize() const {
    return ResourceProperty<CFNumber>("kCFURLTotalFileAllocatedSizeKey");
}

std::shared_ptr<CFString> CFURL::TypeIdentifier() const {
    return ResourceProperty<CFString>("kCFURLTypeIdentifierKey");
}

std::shared_ptr<CFURL> CFURL::VolumeURL() const {
    return ResourceProperty<CFURL>("kCFURLVolumeURLKey");
}

std::uint64_t CFURL::ClassID() {
    static ClassCache<std::uint64_t> cache;
    // The platform's type ID is asked for once and then answered from the class's cache.
    return cache.Get([] { return ::CFURLGetTypeID(); });
}

std::shared_ptr<CFURL> CFURL::CreateFromFilesystemPath(const CFStringArgument& path, std::int64_t pathStyle,
                                                       bool isDirectory) {
    // The created URL is adopted with ownership; isDirectory marks the path as a directory, which
    // gives the URL a trailing slash.
    return Adopt(
        ::CFURLCreateWithFileSystemPath(nullptr, path, static_cast<CFURLPathStyle>(pathStyle), isDirectory));
}

std::shared_ptr<CFURL> CFURL::CreateFromPOSIXPath(const CFStringArgument& path, bool isDirectory) {
    // The argument's own string is passed on to the general creator together with the POSIX style.
    return CreateFromFilesystemPath(path.Get(), kCFURLPOSIXPathStyle, isDirectory);
}

std::shared_ptr<CFURL> CFURL::CreateFromHFSPath(const CFStringArgument& path, bool isDirectory) {
    return CreateFromFilesystemPath(path.Get(), kCFURLHFSPathStyle, isDirectory);
}

std::shared_ptr<CFURL> CFURL::CreateFromFSRef(const std::shared_ptr<fw::ByteBuffer>& fsRef) {
    if (!fsRef) throw fw::NilObjectException();
    // The platform reads a whole record: a shorter buffer holds none.
    if (fsRef->Size() < static_cast<std::int64_t>(sizeof(FSRef))) return Allocate<CFURL>();
    return Adopt(::CFURLCreateFromFSRef(nullptr, reinterpret_cast<const FSRef*>(fsRef->Data())));
}

std::shared_ptr<CFData> CFURL::CreateBookmarkData(const std::shared_ptr<fw::FileItem>& item, std::uint32_t options,
                                                  const std::shared_ptr<std::vector<fw::Text>>& resourceKeys,
                                                  const std::shared_ptr<fw::FileItem>& relativeTo) {
    // A nil item makes no bookmark and raises nothing.
    if (!item) return nullptr;
    // Aliases are not resolved here, so the bookmark names the item itself.
    const auto url = New<CFURL>(item, false);
    // A nil or empty key list passes null, which asks for no extra resource values.
    const auto keys = ResourceKeyArray(resourceKeys);
    const auto relativeURL = relativeTo ? New<CFURL>(relativeTo, false) : nullptr;
    const auto create = Resolve<ByName::CFURLCreateBookmarkData>();
    CFErrorRef error = nullptr;
    const CFDataRef data = create(nullptr, URLRef(url->Handle()), options, static_cast<CFArrayRef>(RefOf(keys)),
                                  URLRef(RefOf(relativeURL)), &error);
    return AdoptUnlessError<CFData>(data, error);
}

std::shared_ptr<CFData> CFURL::CreateBookmarkDataFromFile(const std::shared_ptr<fw::FileItem>& aliasFile) {
    if (!aliasFile) return nullptr;
    // The platform reads the bookmark from the alias file's own URL, not from its target.
    const auto url = New<CFURL>(aliasFile, false);
    const auto create = Resolve<ByName::CFURLCreateBookmarkDataFromFile>();
    CFErrorRef error = nullptr;
    const CFDataRef data = create(nullptr, URLRef(url->Handle()), &error);
    return AdoptUnlessError<CFData>(data, error);
}

std::shared_ptr<CFURL> CFURL::CreateByResolvingBookmarkData(const std::shared_ptr<CFData>& bookmark, bool& isStale,
                                                            std::uint32_t options,
                                                            const std::shared_ptr<std::vector<fw::Text>>& resourceKeys,
                                                            const std::shared_ptr<fw::FileItem>& relativeTo) {
    const auto keys = ResourceKeyArray(resourceKeys);
    const auto relativeURL = relativeTo ? New<CFURL>(relativeTo, false) : nullptr;
    const auto resolve = Resolve<ByName::CFURLCreateByResolvingBookmarkData>();
    if (!bookmark) throw fw::NilObjectException();
    // Whatever the platform leaves unwritten reads as not stale.
    isStale = false;
    Boolean stale = false;
    CFErrorRef error = nullptr;
    const CFURLRef url = resolve(nullptr, static_cast<CFDataRef>(bookmark->Handle()), options,
                                 URLRef(RefOf(relativeURL)), static_cast<CFArrayRef>(RefOf(keys)), &stale, &error);
    // isStale is set from the platform's answer even when resolving fails.
    isStale = stale != 0;
    return AdoptUnlessError<CFURL>(url, error);
}

std::shared_ptr<CFURL> CFURL::CreateByResolvingBookmarkData(const std::shared_ptr<CFData>& bookmark,
                                                            std::uint32_t options,
                                                            const std::shared_ptr<std::vector<fw::Text>>& resourceKeys,
                                                            const std::shared_ptr<fw::FileItem>& relativeTo) {
    // The staleness answer is dropped.
    bool isStale = false;
    return CreateByResolvingBookmarkData(bookmark, isStale, options, resourceKeys, relativeTo);
}

fw::Text CFURL::StringValue(CopyStringValueDelegate copy) const {
    // A nil delegate raises before the URL is checked; after that, a wrapper without a URL gives
    // empty text.
    if (!copy) throw fw::NilObjectException();
    if (!HoldsReference()) return {};
    // The delegate's Copy result is owned, so PlatformString adopts it and releases it at scope
    // end; the conversion that follows does not retain it.
    const fw::PlatformString copied = fw::PlatformString::Adopt(copy(this));
    return NotRetainedStringValue(copied.Get());
}

CFStringRef CFURL::CopyHostName(const CFURL* url) {
    if (!url) throw fw::NilObjectException();
    return ::CFURLCopyHostName(URLRef(url->Handle()));
}

CFStringRef CFURL::CopyNetLocation(const CFURL* url) {
    // The copy function is looked up by name on each call.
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

CFTypeRef CFURL::ResourcePropertyForKey(const fw::Text& keyConstantName) const {
    if (!HoldsReference()) return nullptr;
    const auto carbon = Carbon::Bundle();
    if (!carbon) throw fw::NilObjectException();
    // The key constant is found by name in the Carbon bundle; its string comes back retained and
    // is adopted so that it is released after the call.
    const fw::PlatformString key = fw::PlatformString::Adopt(carbon->StringPointerRetained(keyConstantName));
    const auto copy = Resolve<ByName::CFURLCopyResourcePropertyForKey>();
    CFTypeRef value = nullptr;
    CFErrorRef error = nullptr;
    // Both value and error follow the Copy rule: whatever comes back is this method's to release.
    const bool read = copy(URLRef(Handle()), key.Get(), &value, &error);
    // Dropping the error's wrapper releases the error.
    if (error) New<CFError>(static_cast<CFTypeRef>(error), HasOwnership(true));
    // Only a read that succeeds without an error hands the value on. It is still owned, so the
    // caller must adopt it or release it.
    if (read && !error) return value;
    // A value handed back beside a failure is not the caller's answer.
    if (value) ::CFRelease(value);
    return nullptr;
}

template <class T>
std::shared_ptr<T> CFURL::ResourceProperty(const char* keyConstantName) const {
    // Owned holds the value until the wrapper takes it, so a New that throws still releases it.
    Owned value(ResourcePropertyForKey(keyConstantName));
    if (!value) return nullptr;
    auto wrapper = New<T>(value.get(), HasOwnership(true));
    value.release();
    return wrapper;
}

std::shared_ptr<CFURL> CFURL::Adopt(CFURLRef owned) {
    // This is for Create-rule and Copy-rule results: the wrapper takes over the reference that was
    // handed over.
    return New<CFURL>(static_cast<CFTypeRef>(owned), HasOwnership(true));
}

std::shared_ptr<CFArray> CFURL::ResourceKeyArray(const std::shared_ptr<std::vector<fw::Text>>& resourceKeys) {
    // No keys gives nil, which callers pass on to the platform as a null array.
    if (!resourceKeys || resourceKeys->empty()) return nullptr;
    auto keys = Allocate<CFArray>();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The array is made in two phases: it is allocated without a reference, then filled from the
    // key texts by a deprecated constructor. The deprecation warning is silenced around this one
    // call only.
    keys->Constructor(resourceKeys);
#pragma GCC diagnostic pop
    return keys;
}

}  // namespace CoreFoundation
