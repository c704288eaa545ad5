#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "cfobjects/framework/Object.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/framework/Variant.h"

namespace fw {
class FileItem;
}

namespace CoreFoundation {

class CFType;

/// The base of the wrapper classes: holds one platform reference.
///
/// Ownership: a wrapper owns exactly one platform retain on its reference
/// while it holds one. Adopting a reference with `hasOwnership` true takes
/// over the caller's retain (a Create or Copy result); with false the wrapper
/// retains the reference once (a Get result, or one the caller goes on
/// using). Destruction gives that retain back. Retain() and Release() add and
/// remove a platform retain without changing what the wrapper owns; Release()
/// does not forget the reference.
///
/// Wrappers are held by std::shared_ptr; nil is a null pointer. A wrapper
/// that holds no reference compares equal to nil: Operator_Compare(nullptr)
/// gives 0, which is the layer's test for a missing reference.
///
/// Construction is two-phase, so that a subclass's overrides take part: a
/// plain C++ constructor (which holds nothing), then one of the virtual
/// Constructor(...) operations, run by New<T>(...). The wrapper's virtual
/// Destructor() runs when the last holder lets go; it never throws out (a
/// failure to release is dropped).
class CFType : public fw::Object {
public:
    /// A wrapper that holds no reference. Use New<T>() to make wrappers.
    CFType() noexcept = default;
    CFType(const CFType&) = delete;
    CFType& operator=(const CFType&) = delete;
    ~CFType() noexcept override;

    /// A new T made by its plain C++ constructor, held so that its virtual
    /// Destructor() runs when the last holder lets go.
    template <class T = CFType>
    static std::shared_ptr<T> Allocate() {
        static_assert(std::is_base_of_v<CFType, T>, "wrappers derive from CFType");
        return std::shared_ptr<T>(new T(), [](T* wrapper) noexcept { Dispose(wrapper); });
    }

    /// A new T made by its plain C++ constructor and then by the virtual
    /// Constructor(args...) of T. An error raised by Constructor propagates
    /// and the half-made wrapper is dropped.
    template <class T = CFType, class... Args>
    static std::shared_ptr<T> New(Args&&... args) {
        std::shared_ptr<T> wrapper = Allocate<T>();
        wrapper->Constructor(std::forward<Args>(args)...);
        return wrapper;
    }

    // The operations every wrapper has, in the order of their virtual slots.

    /// Type-checking construction: VerifyType, then AdoptNoVerify.
    virtual void Constructor(CFTypeRef ref, bool hasOwnership);
    /// Older form of the type-checking construction; forwards to it.
    [[deprecated]] virtual void ConstructorPtr(void* ptr, bool hasOwnership);
    /// Gives the wrapper's retain back (through Release).
    virtual void Destructor();
    /// Value equality through the platform; two wrappers that hold no
    /// reference are equal, and a wrapper without one equals nil.
    virtual bool Equals(const std::shared_ptr<CFType>& other) const;
    /// The held reference; nil when there is none.
    virtual CFTypeRef Handle() const;
    /// The platform's hash of the reference; 0 without one.
    virtual std::uint64_t Hash() const;
    [[deprecated("=nil")]] virtual bool IsNULL() const;
    /// Three-way comparison: against nil, 1 while a reference is held and 0
    /// otherwise; against a wrapper, this Handle minus the other's (0 for the
    /// same reference).
    virtual std::int64_t Operator_Compare(const std::shared_ptr<CFType>& other) const;
    /// The held reference (through Handle).
    virtual CFTypeRef Operator_Convert() const;
    /// The held reference as a raw pointer (through Handle).
    [[deprecated]] virtual void* Operator_ConvertPtr() const;
    /// The platform's retain count of the reference; 0 without one.
    virtual std::int64_t RefCount() const;
    /// The held reference as a raw pointer, read directly.
    [[deprecated("CFType.Handle")]] virtual void* Reference() const;
    /// Removes one platform retain from the held reference.
    virtual void Release();
    /// Adds one platform retain to the held reference.
    virtual void Retain();
    /// The platform's debug print of the object; nothing without one.
    virtual void Show() const;
    /// The platform type identifier of the reference; 0 without one.
    virtual std::uint64_t TypeID() const;
    /// The wrapper's value as a variant: the VariantValue hook's answer.
    virtual fw::Variant VariantValue() const;
    /// Writes the value to a file as a property list (XML or binary) and
    /// answers whether it was written. Not built yet: answers false.
    virtual bool WriteToFile(const std::shared_ptr<fw::FileItem>& file, bool asXML);

    // Hooks that subclasses supply.

    /// The platform type identifier the class stands for; 0 by default, so
    /// a class that supplies none accepts only a nil reference in the
    /// type-checking construction.
    virtual std::uint64_t Event_ClassID() const;
    /// The wrapper's value in framework terms; the nil variant by default.
    virtual fw::Variant Event_VariantValue() const;

    /// RefCount, for inspection in a debugger.
    std::int64_t debugRefCount() const;

    /// The platform's name of a type identifier; the empty text for 0 and for
    /// an identifier the platform does not know.
    static fw::Text TypeDescription(std::uint32_t typeID);

protected:
    /// Construction that keeps no reference.
    void Constructor() noexcept {}

private:
    /// Stores the reference without a type check; retains it once unless
    /// `hasOwnership`. When that retain fails, nothing is kept.
    void AdoptNoVerify(CFTypeRef ref, bool hasOwnership);
    /// The reference when it is nil or of the class's type (Event_ClassID);
    /// otherwise raises fw::TypeMismatchException, retaining and releasing
    /// nothing.
    CFTypeRef VerifyType(CFTypeRef ref);

    /// Runs the virtual Destructor() (dropping any error), then deletes.
    static void Dispose(CFType* wrapper) noexcept;

    CFTypeRef mRef = nullptr;
    bool mDisposed = false;
};

}  // namespace CoreFoundation
