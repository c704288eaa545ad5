/*
 * Wraps the platform's two boolean constants. On first use, Get runs MakeCache through a static
 * ClassCache; it looks up "kCFBooleanFalse" and "kCFBooleanTrue" in the bundle from Bundle() and
 * stores one unowned wrapper per value in a dictionary keyed by the Boolean. Get, GetTrue,
 * GetFalse and the conversion from a Boolean all draw on that dictionary. Comparisons and
 * conversions read BooleanValue, which answers false without a reference.
 */
#include "cfobjects/values/CFBoolean.h"

#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/core/StoredObject.h"
#include "cfobjects/framework/Dictionary.h"
#include "cfobjects/framework/IllegalCastException.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFBundle.h"

namespace CoreFoundation {

std::uint64_t CFBoolean::Event_ClassID() const {
    return ClassID();
}

fw::Variant CFBoolean::Event_VariantValue() const {
    return fw::Variant(BooleanValue());
}

void CFBoolean::Constructor(bool value) {
    // Going through the virtual conversion slot means a subclass's Operator_Convert also applies
    // to construction.
    Operator_Convert(value);
}

std::int64_t CFBoolean::Operator_Compare(bool value) const {
    const bool mine = BooleanValue();
    if (mine == value) return 0;
    // With mine true and value false the result is 1; with mine false and value true it is -1. So
    // False orders first.
    return value ? -1 : 1;
}

std::int64_t CFBoolean::Operator_Compare(const std::shared_ptr<CFBoolean>& other) const {
    // A nil other always compares greater, whatever this wrapper holds.
    if (!other) return 1;
    return Operator_Compare(other->BooleanValue());
}

bool CFBoolean::Operator_ConvertBoolean() const {
    return BooleanValue();
}

void CFBoolean::Operator_Convert(bool value) {
    // Get raises when the shared wrappers cannot be made, and that propagates out of this
    // conversion.
    Constructor(Get(value)->Handle(), HasOwnership(false));
}

bool CFBoolean::BooleanValue() const {
    if (!HoldsReference()) return false;
    return ::CFBooleanGetValue(static_cast<CFBooleanRef>(Operator_Convert())) != 0;
}

std::uint64_t CFBoolean::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFBooleanGetTypeID(); });
}

std::shared_ptr<CFBoolean> CFBoolean::Get(bool value) {
    static ClassCache<std::shared_ptr<fw::Dictionary>> cache;
    const std::shared_ptr<fw::Dictionary>& wrappers = cache.Get(MakeCache);
    if (!wrappers) throw fw::NilObjectException();
    return fw::CheckedCast<CFBoolean>(wrappers->Value(fw::Variant(value)).ObjectValue());
}

std::shared_ptr<CFBoolean> CFBoolean::Get(CFTypeRef boolean) {
    // The reference is passed to the platform unchecked, so it must be a valid boolean; nil is not
    // handled here.
    return Get(::CFBooleanGetValue(static_cast<CFBooleanRef>(boolean)) != 0);
}

std::shared_ptr<CFBoolean> CFBoolean::GetFalse() {
    return Get(false);
}

std::shared_ptr<CFBoolean> CFBoolean::GetTrue() {
    return Get(true);
}

std::shared_ptr<fw::Dictionary> CFBoolean::MakeCache() {
    // The dictionary starts out mapping each Boolean to the name of its constant; the loop below
    // replaces each name with a wrapper.
    auto wrappers = std::make_shared<fw::Dictionary>(
        std::initializer_list<std::pair<fw::Variant, fw::Variant>>{{false, "kCFBooleanFalse"},
                                                                   {true, "kCFBooleanTrue"}});
    for (const fw::Variant& key : wrappers->Keys()) {
        // The bundle is fetched and checked again for each key, so a missing bundle raises on the
        // first one.
        const std::shared_ptr<CFBundle> bundle = Bundle();
        if (!bundle) throw fw::NilObjectException();
        const fw::Text name = wrappers->Value(key).TextValue();
        // A missing constant leaves the wrapper of its value empty.
        const CFTypeRef constant = ObjectStoredAt(bundle->DataPointerNotRetained(name));
        // The constant is not owned by this code, so the wrapper takes it without adopting
        // ownership.
        wrappers->SetValue(key, New<CFBoolean>(constant, HasOwnership(false)));
    }
    return wrappers;
}

std::shared_ptr<CFBoolean> CFBoolean::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    return fw::CheckedCast<CFBoolean>(CFType::CreateFromPListFile(file, 0));
}

std::shared_ptr<CFBoolean> CFBoolean::CreateFromPListString(const fw::Text& text) {
    return fw::CheckedCast<CFBoolean>(CFType::CreateFromPListString(text, 0));
}

}  // namespace CoreFoundation
