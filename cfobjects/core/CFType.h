#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "cfobjects/core/HasOwnership.h"
#include "cfobjects/framework/Object.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/framework/Variant.h"

namespace fw {
class FileItem;
}

namespace CoreFoundation {

class CFPropertyList;
class CFType;

/// The base of the wrapper classes: holds one platform reference.
///
/// Ownership: a wrapper owns exactly one platform retain on its reference
/// while it holds one. Adopting a reference with HasOwnership(true) takes
/// over the caller's retain (a Create or Copy result); with
/// HasOwnership(false) the wrapper retains the reference once (a Get result,
/// or one the caller goes on using). Destruction gives that retain back.
/// Retain() and Release() add and remove a platform retain without changing
/// what the wrapper owns; Release() does not forget the reference.
///
/// Wrappers are held by std::shared_ptr; nil is a null pointer, distinct
/// from a wrapper that holds no reference. HoldsReference() is the layer's
/// test for a missing reference; Operator_Compare(nullptr) answers the same
/// question as 1 or 0.
///
/// Construction is two-phase, so that a subclass's overrides take part: a
/// plain C++ constructor (which holds nothing), then one of the virtual
/// Constructor(...) operations, run by New<T>(...). Wrappers are made only
/// through Allocate<T>() and New<T>(...): the plain constructor takes an
/// AllocationKey that only this class can make, so the virtual Destructor()
/// always runs when the last holder lets go. It never throws out (a failure
/// to release is dropped). A subclass inherits the plain constructor with
/// `using Parent::Parent;`.
class CFType : public fw::Object {
public:
    /// Proof that a wrapper is being made by Allocate(); nothing else can
    /// make one.
    class AllocationKey {
        friend class CFType;
        constexpr AllocationKey() noexcept = default;
    };

    /// A wrapper that holds no reference; reached only through Allocate().
    explicit CFType(AllocationKey) noexcept {}
    CFType(const CFType&) = delete;
    CFType& operator=(const CFType&) = delete;
    ~CFType() noexcept override;

    /// A new T made by its plain C++ constructor, held so that its virtual
    /// Destructor() runs when the last holder lets go.
    template <class T = CFType>
    static std::shared_ptr<T> Allocate() {
        static_assert(std::is_base_of_v<CFType, T>, "wrappers derive from CFType");
        static_assert(std::is_constructible_v<T, AllocationKey>,
                      "a wrapper class inherits its parent's constructor: using Parent::Parent;");
        return std::shared_ptr<T>(new T(AllocationKey()), [](T* wrapper) noexcept { Dispose(wrapper); });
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

    /// Whether the wrapper holds a reference (its Handle is not nil). The
    /// layer's one test for a missing reference; never overloaded.
    bool HoldsReference() const;

    /// Comparison with nil: 1 while a reference is held, 0 otherwise. Not
    /// virtual: a subclass that adds Operator_Compare overloads brings this
    /// one in with `using CFType::Operator_Compare;`, and nil then selects
    /// it before any converting overload.
    std::int64_t Operator_Compare(std::nullptr_t) const;

    // The operations every wrapper has, in the order of their virtual slots.

    /// Type-checking construction: VerifyType, then AdoptNoVerify.
    virtual void Constructor(CFTypeRef ref, HasOwnership hasOwnership);
    /// Older form of the type-checking construction; forwards to it.
    [[deprecated]] virtual void ConstructorPtr(void* ptr, HasOwnership hasOwnership);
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
    /// Writes the value to a file as a property list, XML or binary, and
    /// answers whether it was written (Write's answer; its reason is not
    /// passed on). fw::IllegalCastException, before anything else, when the
    /// class does not implement CFPropertyList.
    ///
    /// The file is replaced only once the new one is whole: the list goes to
    /// a temporary file beside it (beside the file a symbolic link names),
    /// made through a CFURL and a CFWriteStream, which after a successful
    /// Write and Close takes the file's name and its permission bits. On
    /// any failure (also an error raised by Write, which propagates) the
    /// temporary file is removed and the file is left as it was. A nil file
    /// item gives false and touches nothing.
    virtual bool WriteToFile(const std::shared_ptr<fw::FileItem>& file, bool asXML);

    // Hooks that subclasses supply.

    /// The platform type identifier the class stands for; 0 by default, so
    /// a class that supplies none accepts only a nil reference in the
    /// type-checking construction.
    virtual std::uint64_t Event_ClassID() const;
    /// The wrapper's value in framework terms; the nil variant by default.
    virtual fw::Variant Event_VariantValue() const;

    /// The platform's debug description of the object (CFCopyDescription,
    /// by name); the empty text, without a platform call, when the wrapper
    /// holds no reference.
    fw::Text Description() const;

    /// RefCount, for inspection in a debugger.
    std::int64_t debugRefCount() const;

    /// A new wrapper of the class that stands for the reference's platform
    /// type, adopting the reference under the ownership rule; never nil.
    /// `mutability` (0 immutable, 1 mutable containers, 2 mutable containers
    /// and leaves) picks the mutable subclass: arrays and dictionaries from
    /// 1 on, data and strings at 2. Nil gives a wrapper that holds no
    /// reference; a type without a class of its own a plain CFType holding
    /// the reference.
    static std::shared_ptr<CFType> NewObject(CFTypeRef ref, HasOwnership hasOwnership, std::int64_t mutability);
    /// Older form of NewObject, taking a raw pointer.
    [[deprecated]] static std::shared_ptr<CFType> NewObjectPtr(void* ptr, HasOwnership hasOwnership,
                                                               std::int64_t mutability);
    /// NewObject of the integer taken as a reference: the wrapper takes its
    /// own retain, and the class is the immutable one.
    static std::shared_ptr<CFType> FromHandle(std::int64_t handle);

    /// The platform's name of a type identifier; the empty text for 0 and for
    /// an identifier the platform does not know.
    static fw::Text TypeDescription(std::uint32_t typeID);

    /// The property list of the text's bytes (NewCFPropertyList with the
    /// mutability); nil, without the reason, when they hold none.
    static std::shared_ptr<CFPropertyList> CreateFromPListString(const fw::Text& text, std::int64_t mutability);
    /// The property list of the file's bytes, read whole (FileItem::ReadAll,
    /// whose fw::IOException propagates), as CreateFromPListString reads
    /// them. fw::NilObjectException for a nil file item.
    static std::shared_ptr<CFPropertyList> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file,
                                                               std::int64_t mutability);

protected:
    /// Construction that keeps no reference.
    void Constructor() noexcept {}

private:
    /// Stores the reference without a type check; retains it once unless
    /// `hasOwnership`. When that retain fails, nothing is kept.
    void AdoptNoVerify(CFTypeRef ref, HasOwnership hasOwnership);
    /// The reference when it is nil or of the class's type (Event_ClassID);
    /// otherwise raises fw::TypeMismatchException, retaining and releasing
    /// nothing.
    CFTypeRef VerifyType(CFTypeRef ref);

    /// Runs the virtual Destructor() (dropping any error), then deletes.
    static void Dispose(CFType* wrapper) noexcept;

    CFTypeRef mRef = nullptr;
};

/// Whether New<T>(args...) can run: T has a Constructor taking the arguments.
template <class T, class... Args>
concept ConstructibleWrapper = requires(T& wrapper, Args&&... args) {
    wrapper.Constructor(std::forward<Args>(args)...);
};

// No text reaches the adopting construction as its ownership flag, and no
// wrapper is made outside Allocate().
static_assert(!std::is_constructible_v<HasOwnership, fw::Text>);
static_assert(!ConstructibleWrapper<CFType, std::nullptr_t, const char (&)[14]>);
static_assert(!ConstructibleWrapper<CFType, std::nullptr_t, const fw::Text&>);
static_assert(!ConstructibleWrapper<CFType, CFTypeRef, bool>);
static_assert(ConstructibleWrapper<CFType, CFTypeRef, HasOwnership>);
static_assert(!std::is_default_constructible_v<CFType>);
static_assert(!std::is_default_constructible_v<CFType::AllocationKey>);

}  // namespace CoreFoundation
