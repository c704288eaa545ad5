#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "cfobjects/framework/Date.h"
#include "cfobjects/framework/Object.h"
#include "cfobjects/framework/Text.h"

namespace fw {

class Variant;

namespace detail {
template <class T>
struct ArrayElementKind;  // the kind code of an array's elements
}

/// The framework's variant: nil, or one value of a kind, or an array.
///
/// Kinds (Type()): 0 nil, 2 32-bit integer, 3 64-bit integer, 5 double,
/// 7 date value, 8 text, 9 object, 11 Boolean; kTypeArray for an array,
/// whose elements' kind ArrayElementType() gives (an array of variants has
/// element kind 9).
///
/// Objects, dates and arrays are held by reference: copies of a variant
/// share them. A null pointer given to a variant makes the nil variant.
///
/// The typed getters convert between the numeric kinds and Boolean (a
/// 64-bit integer read as 32 bits keeps its low 32 bits; a double read as an
/// integer drops its fraction and stops at the integer's range, NaN reads as
/// 0). Nil reads as 0, false, the empty text or a null pointer. Any other
/// conversion raises TypeMismatchException.
class Variant {
public:
    static constexpr int kTypeNil = 0;
    static constexpr int kTypeInt32 = 2;
    static constexpr int kTypeInt64 = 3;
    static constexpr int kTypeDouble = 5;
    static constexpr int kTypeDate = 7;
    static constexpr int kTypeText = 8;
    static constexpr int kTypeObject = 9;
    static constexpr int kTypeBoolean = 11;
    static constexpr int kTypeArray = 4096;
    /// What ArrayElementType() answers for a variant that holds no array.
    static constexpr int kNoArray = -1;

    /// The nil variant.
    Variant() = default;
    Variant(std::nullptr_t) {}

    /// Signed integers of up to 32 bits (and unsigned ones of fewer) make a
    /// 32-bit integer variant; wider ones a 64-bit integer variant.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Variant(T value) {
        if constexpr ((std::is_signed_v<T> && sizeof(T) <= 4) || (std::is_unsigned_v<T> && sizeof(T) < 4))
            mValue = static_cast<std::int32_t>(value);
        else
            mValue = static_cast<std::int64_t>(value);
    }
    Variant(bool value) : mValue(value) {}
    Variant(double value) : mValue(value) {}
    Variant(Text value) : mValue(std::move(value)) {}
    /// UTF-8 text.
    Variant(const char* utf8) : mValue(Text(utf8)) {}
    Variant(const std::string& utf8) : mValue(Text(utf8)) {}

    /// An object (kind 9), or a date value (kind 7) when it is one.
    template <class T>
        requires std::derived_from<T, Object>
    Variant(std::shared_ptr<T> object) {
        SetObject(std::static_pointer_cast<Object>(std::move(object)));
    }

    /// An array, shared with the caller. Element types: std::int32_t,
    /// std::int64_t, double, bool, Text, std::shared_ptr<Date>, Variant.
    template <class T>
    Variant(std::shared_ptr<std::vector<T>> array) {
        static_assert(detail::ArrayElementKind<T>::value != 0, "unsupported array element type");
        if (array) mValue = std::move(array);
    }
    /// An array holding a copy of the values.
    template <class T>
    static Variant FromArray(std::vector<T> values) {
        return Variant(std::make_shared<std::vector<T>>(std::move(values)));
    }

    int Type() const noexcept;
    bool IsNil() const noexcept { return mValue.index() == 0; }
    bool IsArray() const noexcept;
    /// The kind of the array's elements, kNoArray when there is no array.
    int ArrayElementType() const noexcept;

    std::int32_t Int32Value() const;
    std::int64_t Int64Value() const;
    double DoubleValue() const;
    bool BooleanValue() const;
    Text TextValue() const;
    std::shared_ptr<Date> DateValue() const;
    /// The object; for a date value the date. Null for nil.
    std::shared_ptr<Object> ObjectValue() const;
    /// The object as T, or null when it is nil or not a T.
    template <class T>
    std::shared_ptr<T> ObjectAs() const {
        return std::dynamic_pointer_cast<T>(ObjectValue());
    }

    /// The array when its elements are of type T, else null. The array is
    /// shared, not copied.
    template <class T>
    std::shared_ptr<std::vector<T>> ArrayValue() const {
        if (auto p = std::get_if<std::shared_ptr<std::vector<T>>>(&mValue)) return *p;
        return nullptr;
    }

private:
    friend class Dictionary;

    void SetObject(std::shared_ptr<Object> object);

    using Storage = std::variant<std::monostate, std::int32_t, std::int64_t, double, bool, std::shared_ptr<Date>,
                                 Text, std::shared_ptr<Object>, std::shared_ptr<std::vector<std::int32_t>>,
                                 std::shared_ptr<std::vector<std::int64_t>>, std::shared_ptr<std::vector<double>>,
                                 std::shared_ptr<std::vector<bool>>, std::shared_ptr<std::vector<Text>>,
                                 std::shared_ptr<std::vector<std::shared_ptr<Date>>>,
                                 std::shared_ptr<std::vector<Variant>>>;
    Storage mValue;
};

namespace detail {
template <class T>
struct ArrayElementKind : std::integral_constant<int, 0> {};
template <>
struct ArrayElementKind<std::int32_t> : std::integral_constant<int, Variant::kTypeInt32> {};
template <>
struct ArrayElementKind<std::int64_t> : std::integral_constant<int, Variant::kTypeInt64> {};
template <>
struct ArrayElementKind<double> : std::integral_constant<int, Variant::kTypeDouble> {};
template <>
struct ArrayElementKind<bool> : std::integral_constant<int, Variant::kTypeBoolean> {};
template <>
struct ArrayElementKind<Text> : std::integral_constant<int, Variant::kTypeText> {};
template <>
struct ArrayElementKind<std::shared_ptr<Date>> : std::integral_constant<int, Variant::kTypeDate> {};
template <>
struct ArrayElementKind<Variant> : std::integral_constant<int, Variant::kTypeObject> {};
}  // namespace detail

}  // namespace fw
