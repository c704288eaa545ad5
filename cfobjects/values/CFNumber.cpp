/*
 * Wraps platform numbers and moves them to and from variants. Constructor packs a double, 32-bit
 * or 64-bit variant into an 8-byte buffer with the matching number type. Value goes the other way:
 * ReadAsFor and PlatformType pick a read type from the stored type, and Load unpacks the buffer.
 * The typed getters read through CFNumberGetValue with fixed types. NaN and the two infinities
 * come from Carbon bundle constants, each kept in its own cache.
 */
#include "cfobjects/values/CFNumber.h"

#include <cstring>

#include "cfobjects/core/Binding.h"
#include "cfobjects/core/Carbon.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/StoredObject.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/framework/IllegalCastException.h"

namespace CoreFoundation {

namespace {

CFNumberRef NumberRef(CFTypeRef ref) {
    return static_cast<CFNumberRef>(ref);
}

// How Value reads a number of each stored type: the type it asks the
// platform for, and the variant it makes.
enum class ReadAs { Int32, Int64, Float32, Float64 };

// Signed types of up to 32 bits, and the long, CFIndex and NSInteger types, are read as 32-bit
// integers. 64-bit and long long types are read as 64-bit integers, and the float types as 32-bit
// floats. Any other type, double and CGFloat included, is read as a 64-bit float.
ReadAs ReadAsFor(CFNumberType stored) {
    switch (stored) {
        case kCFNumberSInt8Type:
        case kCFNumberSInt16Type:
        case kCFNumberSInt32Type:
        case kCFNumberCharType:
        case kCFNumberShortType:
        case kCFNumberIntType:
        case kCFNumberLongType:
        case kCFNumberCFIndexType:
        case kCFNumberNSIntegerType: return ReadAs::Int32;
        case kCFNumberSInt64Type:
        case kCFNumberLongLongType: return ReadAs::Int64;
        case kCFNumberFloat32Type:
        case kCFNumberFloatType: return ReadAs::Float32;
        default: return ReadAs::Float64;
    }
}

CFNumberType PlatformType(ReadAs readAs) {
    switch (readAs) {
        case ReadAs::Int32: return kCFNumberSInt32Type;
        case ReadAs::Int64: return kCFNumberSInt64Type;
        case ReadAs::Float32: return kCFNumberFloat32Type;
        case ReadAs::Float64: return kCFNumberFloat64Type;
    }
    // Reached only for a value outside the enum; it matches ReadAsFor's default.
    return kCFNumberFloat64Type;
}

template <class T>
T Load(const unsigned char* buffer) {
    T value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

}  // namespace

std::uint64_t CFNumber::Event_ClassID() const {
    return ClassID();
}

fw::Variant CFNumber::Event_VariantValue() const {
    return Value();
}

void CFNumber::Constructor(const fw::Variant& value) {
    // Eight zeroed bytes hold the widest value written, a double or a 64-bit integer.
    unsigned char buffer[8] = {};
    CFNumberType type;
    switch (value.Type()) {
        case fw::Variant::kTypeDouble: {
            const double d = value.DoubleValue();
            std::memcpy(buffer, &d, sizeof d);
            type = kCFNumberFloat64Type;
            break;
        }
        case fw::Variant::kTypeInt32: {
            const std::int32_t i = value.Int32Value();
            std::memcpy(buffer, &i, sizeof i);
            type = kCFNumberSInt32Type;
            break;
        }
        case fw::Variant::kTypeInt64: {
            const std::int64_t i = value.Int64Value();
            std::memcpy(buffer, &i, sizeof i);
            type = kCFNumberSInt64Type;
            break;
        }
        default:
            // No number type stands for it: the wrapper holds nothing.
            return;
    }
    // The null allocator selects the default one. The platform reads the value out of buffer,
    // which then goes out of scope.
    Constructor(::CFNumberCreate(nullptr, type, buffer), HasOwnership(true));
}

std::int64_t CFNumber::Operator_Compare(const std::shared_ptr<CFNumber>& other) const {
    // When either side holds no reference, the base comparison decides, so CFNumberCompare only
    // ever sees two numbers.
    if (!HoldsReference() || !other || !other->HoldsReference()) return CFType::Operator_Compare(other);
    return ::CFNumberCompare(NumberRef(Operator_Convert()), NumberRef(other->Operator_Convert()), nullptr);
}

fw::Variant CFNumber::Operator_ConvertVariant() const {
    return VariantValue();
}

void CFNumber::Operator_Convert(const fw::Variant& value) {
    Constructor(value);
}

double CFNumber::DoubleValue() const {
    if (!HoldsReference()) return 0;
    const auto getValue = Resolve<ByName::CFNumberGetValue>();
    double value = 0;
    // Any stored type is asked for as a double; a stored 32-bit 7 reads as 7.0.
    getValue(NumberRef(Operator_Convert()), kCFNumberDoubleType, &value);
    return value;
}

std::int64_t CFNumber::Int64Value() const {
    if (!HoldsReference()) return 0;
    const auto getValue = Resolve<ByName::CFNumberGetValue>();
    std::int64_t value = 0;
    // Any stored type is asked for as a 64-bit integer.
    getValue(NumberRef(Operator_Convert()), kCFNumberSInt64Type, &value);
    return value;
}

std::int64_t CFNumber::IntegerValue() const {
    if (!HoldsReference()) return 0;
    std::int32_t value = 0;
    ::CFNumberGetValue(NumberRef(Operator_Convert()), kCFNumberSInt32Type, &value);
    return value;
}

bool CFNumber::IsFloat() const {
    if (!HoldsReference()) return false;
    return ::CFNumberIsFloatType(NumberRef(Operator_Convert())) != 0;
}

std::int64_t CFNumber::Type() const {
    if (!HoldsReference()) return 0;
    // The platform's CFNumberType value, returned as a plain integer.
    return ::CFNumberGetType(NumberRef(Operator_Convert()));
}

fw::Variant CFNumber::Value() const {
    if (!HoldsReference()) return {};
    // Both are resolved before the first of them is called.
    const auto getType = Resolve<ByName::CFNumberGetType>();
    const auto getValue = Resolve<ByName::CFNumberGetValue>();

    const CFNumberRef number = NumberRef(Operator_Convert());
    // The stored type picks the read. A stored kCFNumberShortType maps to Int32, so the platform
    // writes a 32-bit integer into the buffer.
    const ReadAs readAs = ReadAsFor(getType(number));
    unsigned char buffer[8] = {};
    // A failed read, reported by the platform's false result, gives a nil variant rather than a
    // partly written value.
    if (!getValue(number, PlatformType(readAs), buffer)) return {};
    switch (readAs) {
        case ReadAs::Int32: return fw::Variant(Load<std::int32_t>(buffer));
        case ReadAs::Int64: return fw::Variant(Load<std::int64_t>(buffer));
        // A 32-bit float is widened, because the variant's floating type is double.
        case ReadAs::Float32: return fw::Variant(static_cast<double>(Load<float>(buffer)));
        case ReadAs::Float64: return fw::Variant(Load<double>(buffer));
    }
    // Reached only for a value outside the enum.
    return {};
}

std::uint64_t CFNumber::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFNumberGetTypeID(); });
}

std::shared_ptr<CFNumber> CFNumber::NaN() {
    static ClassCache<std::shared_ptr<CFNumber>> cache;
    // The cache keeps the first SpecialValue result for later calls.
    return cache.Get([] { return SpecialValue("kCFNumberNaN"); });
}

std::shared_ptr<CFNumber> CFNumber::NegativeInfinity() {
    static ClassCache<std::shared_ptr<CFNumber>> cache;
    return cache.Get([] { return SpecialValue("kCFNumberNegativeInfinity"); });
}

std::shared_ptr<CFNumber> CFNumber::PositiveInfinity() {
    static ClassCache<std::shared_ptr<CFNumber>> cache;
    return cache.Get([] { return SpecialValue("kCFNumberPositiveInfinity"); });
}

std::shared_ptr<CFNumber> CFNumber::SpecialValue(const fw::Text& name) {
    const std::shared_ptr<CFBundle> bundle = Carbon::Bundle();
    if (!bundle) throw fw::NilObjectException();
    // The exported symbol's address is where the reference is kept, so the number is read from it
    // through ObjectStoredAt rather than taken as the address itself.
    const CFTypeRef number = ObjectStoredAt(bundle->DataPointerNotRetained(name));
    if (!number) return nullptr;
    // The constant belongs to the platform, so the wrapper adopts it with HasOwnership(false).
    return New<CFNumber>(number, HasOwnership(false));
}

std::shared_ptr<CFNumber> CFNumber::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    return fw::CheckedCast<CFNumber>(CFType::CreateFromPListFile(file, 0));
}

std::shared_ptr<CFNumber> CFNumber::CreateFromPListString(const fw::Text& text) {
    return fw::CheckedCast<CFNumber>(CFType::CreateFromPListString(text, 0));
}

}  // namespace CoreFoundation
