#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/FileItem.h"
#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

/// A platform URL: made from text (absolute, or relative to another URL),
/// from a file-system path or from an FSRef record, and taken apart into its
/// components, its path, its base and the file item it names.
///
/// Every operation that yields another URL makes a new wrapper. A text or
/// path the platform cannot turn into a URL gives a wrapper that holds no
/// reference, without an error; such a wrapper answers the empty text, -1,
/// false or nil.
class CFURL : public CFType {
public:
    using CFType::CFType;
    using CFType::Constructor;

    /// A function that copies one text component of a URL: a platform
    /// string owned by the caller, or nil when the URL has no such part.
    using CopyStringValueDelegate = CFStringRef (*)(const CFURL* url);

    /// The URL type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// A variant holding StringValue.
    fw::Variant Event_VariantValue() const override;

    /// The URL resolved against its base; a wrapper holding no reference
    /// when this one holds none. Never nil.
    virtual std::shared_ptr<CFURL> AbsoluteURL() const;
    /// A copy with a path component appended (a folder's ending in '/');
    /// a wrapper holding no reference when this one holds none.
    virtual std::shared_ptr<CFURL> AppendComponent(const fw::Text& component, bool isDirectory) const;
    /// The URL of the text relative to `base` (nil, or a wrapper holding no
    /// reference, for none). Holds no reference when the text is no URL.
    virtual void Constructor(const std::shared_ptr<CFURL>& base, const fw::Text& text);
    /// The URL of the text, without a base.
    virtual void Constructor(const fw::Text& text);
    virtual fw::Text HostName() const;
    virtual bool IsDecomposable() const;
    /// The net location by name ("CFURLCopyNetLocation" in "Carbon.framework").
    virtual fw::Text NetLocation() const;
    /// The password by name ("CFURLCopyPassword" in "Carbon.framework").
    virtual fw::Text Password() const;
    /// The file-system path of a file URL (against the base when asked); the
    /// empty text for any other URL and for a path of 64 KiB or more.
    virtual fw::Text Path(bool resolveAgainstBase) const;
    /// The port number; -1 without one.
    virtual std::int64_t Port() const;
    /// The query as written, percent escapes kept. The text is not used.
    virtual fw::Text QueryString(const fw::Text& unused) const;
    virtual fw::Text Scheme() const;
    virtual fw::Text UserName() const;

    /// Nil with the wrapper holding no reference, else the base URL (nil for
    /// a URL without one).
    std::shared_ptr<CFURL> BaseURL() const;
    /// The URL's own text, relative to its base when it has one.
    fw::Text RelativeURL() const;
    /// The URL's complete text: the RelativeURL of the AbsoluteURL.
    fw::Text StringValue() const;
    /// The file item a file URL names; nil for any other URL.
    std::shared_ptr<fw::FileItem> Item() const;

    /// The platform's type identifier of URLs, asked once per run.
    static std::uint64_t ClassID();

    /// The URL of a path in the platform's path style (0 POSIX, 1 HFS),
    /// passed on unchanged. Never nil.
    static std::shared_ptr<CFURL> CreateFromFilesystemPath(const fw::Text& path, std::int64_t pathStyle,
                                                           bool isDirectory);
    static std::shared_ptr<CFURL> CreateFromPOSIXPath(const fw::Text& path, bool isDirectory);
    static std::shared_ptr<CFURL> CreateFromHFSPath(const fw::Text& path, bool isDirectory);
    /// The URL of the item an FSRef record names; fw::NilObjectException for
    /// a nil buffer, a wrapper holding no reference for a buffer shorter
    /// than a record. Never nil.
    static std::shared_ptr<CFURL> CreateFromFSRef(const std::shared_ptr<fw::ByteBuffer>& fsRef);

    /// Construction from text with no base: `New<CFURL>(nullptr, "...")`.
    template <std::size_t N>
    void Constructor(std::nullptr_t, const char (&text)[N]) {
        Constructor(std::shared_ptr<CFURL>(), fw::Text(text));
    }

private:
    /// The text of the component that the delegate copies; the empty text
    /// (without calling it) when the wrapper holds no reference.
    /// fw::NilObjectException for a nil delegate.
    fw::Text StringValue(CopyStringValueDelegate copy) const;

    // The component copy functions: the platform's copy for the URL's
    // reference; fw::NilObjectException for a nil URL.
    static CFStringRef CopyHostName(const CFURL* url);
    static CFStringRef CopyNetLocation(const CFURL* url);
    static CFStringRef CopyPassword(const CFURL* url);
    static CFStringRef CopyQueryString(const CFURL* url);
    static CFStringRef CopyScheme(const CFURL* url);
    static CFStringRef CopyUserName(const CFURL* url);

    /// A new wrapper adopting a URL the caller owns (nil: holding none).
    static std::shared_ptr<CFURL> Adopt(CFURLRef owned);
};

// A text and nil never reach the adopting construction or the file-item
// construction.
static_assert(ConstructibleWrapper<CFURL, std::nullptr_t, const char (&)[14]>);
static_assert(ConstructibleWrapper<CFURL, std::nullptr_t, const fw::Text&>);
static_assert(ConstructibleWrapper<CFURL, CFTypeRef, HasOwnership>);

}  // namespace CoreFoundation
