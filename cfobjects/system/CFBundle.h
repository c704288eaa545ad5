#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>

#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Text.h"

namespace fw {
class FileItem;
}

namespace CoreFoundation {

class CFArray;
class CFDictionary;
class CFURL;

/// A platform bundle: the main bundle, a system bundle found by its
/// identifier, or a bundle folder (CoreFoundation/CFBundle.h describes the
/// layouts); the URLs of its parts, its information dictionary, the loading
/// of its code and the lookup of the symbols that code exports by name.
///
/// Made without arguments (New<CFBundle>()) it wraps the main bundle. Its
/// type-checking construction accepts only bundle references. A wrapper
/// that holds no reference answers nil, false or the empty text without
/// calling the platform.
class CFBundle : public CFType {
public:
    using CFType::CFType;
    using CFType::Constructor;

    /// The bundle type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;

    /// Wraps the main bundle, taking a retain of its own.
    virtual void Constructor();

    /// The address at which the named exported data symbol is stored (not
    /// its value), or nil when the bundle exports none of that name, its
    /// code is not loaded or the wrapper holds no bundle. Nothing is
    /// retained.
    virtual void* DataPointerNotRetained(const fw::Text& symbolName) const;

    /// The URL of the bundle's executable; nil when it has none.
    virtual std::shared_ptr<CFURL> ExecutableFile() const;

    /// The URL of the bundle's private frameworks folder; nil when it has
    /// none.
    virtual std::shared_ptr<CFURL> FrameworksDirectory() const;

    /// The entry address of the named exported function, or nil (also while
    /// the bundle's code is not loaded).
    virtual void* FunctionPointerForName(const fw::Text& symbolName) const;

    /// The information dictionary, with a retain of the wrapper's own; a
    /// wrapper that holds no reference when the bundle has none. Nil when
    /// this wrapper holds no bundle.
    virtual std::shared_ptr<CFDictionary> InfoDictionary() const;

    /// A wrapper of the information dictionary's value under the key, of the
    /// immutable class that matches its type, with its own retain; nil for a
    /// missing key.
    virtual std::shared_ptr<CFType> InfoDictionaryValue(const fw::Text& key) const;

    /// Loads the bundle's code, and answers whether it is loaded. Why it
    /// could not be loaded is not reported.
    virtual bool Load();

    /// Always nil: the bundle is not searched.
    virtual std::shared_ptr<CFURL> Resource(const fw::Text& name, const fw::Text& type,
                                            const fw::Text& subfolder) const;

    /// The URL of the bundle's resources folder; nil when it has none.
    virtual std::shared_ptr<CFURL> ResourcesDirectory() const;

    /// The platform string stored at the named symbol, retained once for the
    /// caller, who releases it once. Never nil: a missing symbol, a nil value
    /// or a value that is not a platform string (another object, or data that
    /// is no object reference at all, such as a number) gives the constant
    /// empty string (which is harmless to release).
    virtual CFStringRef StringPointerRetained(const fw::Text& symbolName) const;

    /// The URL of the bundle's support files folder; nil when it has none.
    virtual std::shared_ptr<CFURL> SupportFilesDirectory() const;

    /// The bundle's identifier; the empty text when it has none.
    fw::Text Identifier() const;
    /// The URL of the bundle's folder; nil when it has none.
    std::shared_ptr<CFURL> URL() const;
    /// The file item of the bundle's folder. fw::NilObjectException when the
    /// bundle has no URL.
    std::shared_ptr<fw::FileItem> FolderItemValue() const;

    /// The wrapper of the main bundle, made on the first call and the same
    /// object for the rest of the run.
    static std::shared_ptr<CFBundle> Application();

    /// The platform's type identifier of bundles, asked once per run.
    static std::uint64_t ClassID();

    /// A new wrapper of the bundle with that identifier, holding its own
    /// retain; nil when the platform knows no such bundle.
    static std::shared_ptr<CFBundle> NewCFBundleFromID(const fw::Text& identifier);

    /// A new wrapper of the bundle of the folder the URL names (CFBundleCreate
    /// by name in "CoreFoundation.framework"), owning it; nil for a nil URL or
    /// one that holds no reference (nothing is looked up then), and when the
    /// platform makes no bundle. fw::FunctionNotFoundException when the
    /// function cannot be found.
    static std::shared_ptr<CFBundle> NewCFBundleFromURL(const std::shared_ptr<CFURL>& url);

    /// The bundles found in the folder the URL names
    /// (CFBundleCreateBundlesFromDirectory by name in
    /// "CoreFoundation.framework"), as an array of bundle references that the
    /// new wrapper owns. Never nil: a wrapper that holds no reference for a
    /// nil URL, one that holds none, or no array from the platform.
    /// fw::FunctionNotFoundException when the function cannot be found.
    static std::shared_ptr<CFArray> NewCFBundlesFromFolder(const std::shared_ptr<CFURL>& url);

protected:
    /// Nil for a nil reference; otherwise a new wrapper made by the
    /// type-checking construction (which raises fw::TypeMismatchException
    /// for a reference that is not a bundle).
    static std::shared_ptr<CFBundle> NewCFBundle(CFTypeRef ref, HasOwnership hasOwnership);

    /// The same for URLs: nil for a nil reference, else a new CFURL that
    /// checks the type and adopts the reference.
    static std::shared_ptr<CFURL> MakeCFURL(CFTypeRef ref, HasOwnership hasOwnership);
};

}  // namespace CoreFoundation
