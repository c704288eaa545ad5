/*
 * Implements the variant's kind queries and typed getters by visiting the stored alternative with
 * one lambda per kind, plus a generic lambda for the rest. Objects are stored through SetObject,
 * which keeps any Date in its own slot; Type and DateValue rely on that. Int32Value hands every
 * kind except double to Int64Value, so the non-numeric kinds raise the same mismatch there.
 * Doubles read as integers go through Saturate.
 */
#include "cfobjects/framework/Variant.h"

#include <cmath>
#include <limits>

#include "cfobjects/framework/TypeMismatchException.h"

namespace fw {

namespace {

// Merges several lambdas into one callable whose call operators overload one another, so
// std::visit picks the best match for each alternative.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
// Lets Overload{...} deduce its base classes from the lambdas it is given.
template <class... F>
Overload(F...) -> Overload<F...>;

template <class I>
I Saturate(double d) {
    // NaN compares false with every bound, so without this test it would fall through to a cast
    // that has no defined result.
    if (std::isnan(d)) return 0;
    // The tests use <= and >= because an integer limit may round when it becomes a double (the
    // int64 maximum becomes 2^63). Casting a double at or past that value is undefined.
    if (d <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(d);
}

// Never returns, so the lambdas that call it need no return statement after the call.
[[noreturn]] void Mismatch(const char* wanted) {
    throw TypeMismatchException(std::string("The variant does not hold a value that converts to ") + wanted + ".");
}

}  // namespace

// A null pointer makes nil. An object that is a Date goes into the Date alternative, so Type
// reports kTypeDate and DateValue finds it. Any other object goes into the generic object slot.
void Variant::SetObject(std::shared_ptr<Object> object) {
    if (!object) {
        mValue = std::monostate{};
    } else if (auto date = std::dynamic_pointer_cast<Date>(object)) {
        mValue = std::move(date);
    } else {
        mValue = std::move(object);
    }
}

int Variant::Type() const noexcept {
    // Each scalar alternative has its own exact-match lambda, which wins over the generic one.
    // Only the seven array pointer types reach the generic lambda, and they all answer kTypeArray.
    return std::visit(Overload{
                          [](std::monostate) { return kTypeNil; },
                          [](std::int32_t) { return kTypeInt32; },
                          [](std::int64_t) { return kTypeInt64; },
                          [](double) { return kTypeDouble; },
                          [](bool) { return kTypeBoolean; },
                          [](const std::shared_ptr<Date>&) { return kTypeDate; },
                          [](const Text&) { return kTypeText; },
                          [](const std::shared_ptr<Object>&) { return kTypeObject; },
                          [](const auto&) { return kTypeArray; },
                      },
                      mValue);
}

bool Variant::IsArray() const noexcept { return Type() == kTypeArray; }

int Variant::ArrayElementType() const noexcept {
    return std::visit(
        [](const auto& v) -> int {
            using V = std::decay_t<decltype(v)>;
            // The requires test drops alternatives that lack a nested element_type::value_type.
            // The is_same test then keeps only vector pointers, so a pointee that happens to
            // define value_type still answers kNoArray.
            if constexpr (requires { typename V::element_type::value_type; }) {
                using E = typename V::element_type::value_type;
                if constexpr (std::is_same_v<typename V::element_type, std::vector<E>>)
                    return detail::ArrayElementKind<E>::value;
            }
            return kNoArray;
        },
        mValue);
}

// Nil reads as 0 and a Boolean as 0 or 1. A double is saturated. Text, dates, objects and arrays
// reach the generic lambda and raise.
std::int64_t Variant::Int64Value() const {
    return std::visit(Overload{
                          [](std::monostate) -> std::int64_t { return 0; },
                          [](std::int32_t v) -> std::int64_t { return v; },
                          [](std::int64_t v) -> std::int64_t { return v; },
                          [](double v) -> std::int64_t { return Saturate<std::int64_t>(v); },
                          [](bool v) -> std::int64_t { return v ? 1 : 0; },
                          [](const auto&) -> std::int64_t { Mismatch("an integer"); },
                      },
                      mValue);
}

// A 64-bit value read here keeps its low 32 bits, so 4294967297 gives 1. A double is saturated
// straight to 32 bits, so 3e10 gives 2147483647, not the low bits of 30000000000.
std::int32_t Variant::Int32Value() const {
    return std::visit(Overload{
                          [](double v) -> std::int32_t { return Saturate<std::int32_t>(v); },
                          [this](const auto&) -> std::int32_t { return static_cast<std::int32_t>(Int64Value()); },
                      },
                      mValue);
}

// A 64-bit integer above 2^53 may lose its low digits when it becomes a double.
double Variant::DoubleValue() const {
    return std::visit(Overload{
                          [](std::monostate) { return 0.0; },
                          [](std::int32_t v) { return static_cast<double>(v); },
                          [](std::int64_t v) { return static_cast<double>(v); },
                          [](double v) { return v; },
                          [](bool v) { return v ? 1.0 : 0.0; },
                          [](const auto&) -> double { Mismatch("a number"); },
                      },
                      mValue);
}

// Any nonzero number is true; NaN is also true, because NaN != 0.0 holds.
bool Variant::BooleanValue() const {
    return std::visit(Overload{
                          [](std::monostate) { return false; },
                          [](std::int32_t v) { return v != 0; },
                          [](std::int64_t v) { return v != 0; },
                          [](double v) { return v != 0.0; },
                          [](bool v) { return v; },
                          [](const auto&) -> bool { Mismatch("a Boolean"); },
                      },
                      mValue);
}

// Only a Text alternative converts; numbers and Booleans are not formatted and raise instead.
Text Variant::TextValue() const {
    if (IsNil()) return Text();
    if (auto text = std::get_if<Text>(&mValue)) return *text;
    Mismatch("text");
}

std::shared_ptr<Date> Variant::DateValue() const {
    if (IsNil()) return nullptr;
    // SetObject always places a Date in this alternative, never in the object slot, so one lookup
    // is enough.
    if (auto date = std::get_if<std::shared_ptr<Date>>(&mValue)) return *date;
    Mismatch("a date value");
}

std::shared_ptr<Object> Variant::ObjectValue() const {
    if (IsNil()) return nullptr;
    if (auto object = std::get_if<std::shared_ptr<Object>>(&mValue)) return *object;
    // A date is also an Object, so a date held in its own slot is returned converted to the base
    // pointer.
    if (auto date = std::get_if<std::shared_ptr<Date>>(&mValue)) return *date;
    Mismatch("an object");
}

}  // namespace fw
