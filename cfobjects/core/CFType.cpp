/*
 * Implements the wrapper base around the single stored reference mRef. Some operations read mRef
 * directly, and others go through the virtual Handle, so an override of Handle changes only the
 * latter. Construction checks the type against Event_ClassID and then adopts under the ownership
 * flag. Dispose runs the virtual Destructor, which releases. Operations that need a reference
 * answer 0, false or the empty text without a platform call when none is held.
 */
#include "cfobjects/core/CFType.h"

#include <string>

#include "cfobjects/core/Binding.h"
#include "cfobjects/core/PlatformText.h"
#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/values/CFString.h"

// The deprecated forms are defined and forwarded to here.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace CoreFoundation {

// Every wrapper is made by Allocate(), whose deleter has run Destructor()
// by now.
CFType::~CFType() noexcept = default;

void CFType::Dispose(CFType* wrapper) noexcept {
    // Dispose is the noexcept deleter of Allocate, so an error from a subclass's Destructor is
    // dropped, and the wrapper is still deleted.
    try {
        wrapper->Destructor();
    } catch (...) {
    }
    delete wrapper;
}

bool CFType::HoldsReference() const {
    return Handle() != nullptr;
}

std::int64_t CFType::Operator_Compare(std::nullptr_t) const {
    return Operator_Compare(std::shared_ptr<CFType>());
}

void CFType::Constructor(CFTypeRef ref, HasOwnership hasOwnership) {
    AdoptNoVerify(VerifyType(ref), hasOwnership);
}

void CFType::ConstructorPtr(void* ptr, HasOwnership hasOwnership) {
    Constructor(static_cast<CFTypeRef>(ptr), hasOwnership);
}

void CFType::Destructor() {
    Release();
}

bool CFType::Equals(const std::shared_ptr<CFType>& other) const {
    const bool otherHolds = other && other->HoldsReference();
    // If neither side holds a reference, the answer is true. If only the other side holds one, it
    // is false.
    if (!HoldsReference()) return !otherHolds;
    if (!otherHolds) return false;
    return Resolve<ByName::CFEqual>()(Operator_Convert(), other->Operator_Convert()) != 0;
}

CFTypeRef CFType::Handle() const {
    return mRef;
}

std::uint64_t CFType::Hash() const {
    if (!mRef) return 0;
    return Resolve<ByName::CFHash>()(mRef);
}

bool CFType::IsNULL() const {
    return !HoldsReference();
}

std::int64_t CFType::Operator_Compare(const std::shared_ptr<CFType>& other) const {
    if (!other) return Handle() != nullptr ? 1 : 0;
    // Unsigned subtraction: no overflow, the same result for any address a
    // process can have.
    const auto mine = reinterpret_cast<std::uintptr_t>(Handle());
    const auto theirs = reinterpret_cast<std::uintptr_t>(other->Handle());
    // Example: 0x2000 minus 0x1000 gives 4096. Reversed, the unsigned difference wraps to 2^64
    // minus 4096, which the cast turns into -4096.
    return static_cast<std::int64_t>(mine - theirs);
}

CFTypeRef CFType::Operator_Convert() const {
    return Handle();
}

void* CFType::Operator_ConvertPtr() const {
    return const_cast<void*>(Handle());
}

std::int64_t CFType::RefCount() const {
    if (!mRef) return 0;
    return Resolve<ByName::CFGetRetainCount>()(mRef);
}

void* CFType::Reference() const {
    return const_cast<void*>(mRef);
}

void CFType::Release() {
    if (CFTypeRef ref = Handle()) Resolve<ByName::CFRelease>()(ref);
}

void CFType::Retain() {
    if (CFTypeRef ref = Handle()) Resolve<ByName::CFRetain>()(ref);
}

void CFType::Show() const {
    if (mRef) Resolve<ByName::CFShow>()(mRef);
}

std::uint64_t CFType::TypeID() const {
    if (!mRef) return 0;
    // CFGetTypeID is the linked call, not one from the by-name table.
    return ::CFGetTypeID(mRef);
}

fw::Variant CFType::VariantValue() const {
    return Event_VariantValue();
}

std::uint64_t CFType::Event_ClassID() const {
    return 0;
}

fw::Variant CFType::Event_VariantValue() const {
    return {};
}

fw::Text CFType::Description() const {
    if (!HoldsReference()) return {};
    // The copy is owned by a string wrapper, which releases it.
    const std::shared_ptr<CFString> description = Allocate<CFString>();
    // Adopt holds the copy's retain until the wrapper has taken it. If Constructor throws (a type
    // mismatch), the copy still releases it.
    fw::PlatformString copy = fw::PlatformString::Adopt(Resolve<ByName::CFCopyDescription>()(Handle()));
    description->Constructor(static_cast<CFTypeRef>(copy.Get()), HasOwnership(true));
    // Detach comes only after Constructor has taken the retain, so the retain is given back once,
    // by the wrapper.
    static_cast<void>(copy.Detach());
    return description->Operator_ConvertText();
}

std::int64_t CFType::debugRefCount() const {
    return RefCount();
}

fw::Text CFType::TypeDescription(std::uint32_t typeID) {
    // A 0 identifier returns the empty text without asking the platform.
    if (typeID == 0) return {};
    return TypeIDDescription(typeID);
}

void CFType::AdoptNoVerify(CFTypeRef ref, HasOwnership hasOwnership) {
    const CFTypeRef previous = mRef;
    // mRef is set before Retain because Retain works through Handle, so it retains the new
    // reference, not the old one.
    mRef = ref;
    if (!hasOwnership) {
        try {
            Retain();
        } catch (...) {
            // Not retained: the wrapper keeps what it held before.
            mRef = previous;
            throw;
        }
    }
    // A wrapper made again (a conversion into an existing wrapper) gives
    // back its retain on the reference it held until now.
    if (previous) Resolve<ByName::CFRelease>()(previous);
}

CFTypeRef CFType::VerifyType(CFTypeRef ref) {
    if (!ref) return ref;
    const std::uint64_t expected = Event_ClassID();
    const CFTypeID actual = ::CFGetTypeID(ref);
    if (actual == expected) return ref;
    throw fw::TypeMismatchException("CFTypeRef &h" + HexAddress(ref) + " has ID " + TypeIDDescription(actual).ToUTF8() +
                                    " but " + TypeIDDescription(expected).ToUTF8() + " was expected.");
}

}  // namespace CoreFoundation
