/*
 * Converts between platform dates and framework date values by the interval from the framework's
 * epoch to the platform's. Absolute time is a date value's GMT seconds minus that interval; the
 * reverse conversion adds the interval. Every constructor ends in the absolute-time one, which
 * adopts a freshly created platform date. The interval, the type identifier and the plist
 * factories are class-wide.
 */
#include "cfobjects/values/CFDate.h"

#include <cstring>
#include <optional>

#include "cfobjects/core/Carbon.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/framework/IllegalCastException.h"

namespace CoreFoundation {

namespace {

// 35,430 days of 86,400 seconds.
constexpr double kKnownIntervalSince1904 = 3061152000.0;

CFDateRef DateRef(CFTypeRef ref) {
    return static_cast<CFDateRef>(ref);
}

}  // namespace

std::uint64_t CFDate::Event_ClassID() const {
    return ClassID();
}

fw::Variant CFDate::Event_VariantValue() const {
    return fw::Variant(Operator_ConvertDate());
}

double CFDate::AbsoluteTime() const {
    if (!HoldsReference()) return 0;
    return ::CFDateGetAbsoluteTime(DateRef(Handle()));
}

void CFDate::Constructor() {
    Constructor(CurrentAbsoluteTime());
}

void CFDate::Constructor(const std::shared_ptr<fw::Date>& date) {
    // Worked on a copy: the caller's date value keeps its offset.
    fw::Date copy = date ? *date : fw::Date();
    // Zeroing the offset first makes TotalSeconds GMT seconds, which the subtraction expects. A
    // date value whose TotalSeconds equals the interval gives absolute time 0.
    copy.SetGMTOffset(0);
    Constructor(copy.TotalSeconds() - AbsoluteTimeIntervalSince1904());
}

void CFDate::Constructor(double absoluteTime) {
    CFType::Constructor(::CFDateCreate(nullptr, absoluteTime), HasOwnership(true));
}

std::int64_t CFDate::Operator_Compare(const std::shared_ptr<CFDate>& other) const {
    // A missing reference on either side falls back to the base comparison, so CFDateCompare only
    // ever sees two real dates.
    if (!HoldsReference() || !other || !other->HoldsReference()) return CFType::Operator_Compare(other);
    // CFDateCompare yields kCFCompareLessThan, EqualTo or GreaterThan (-1, 0, 1), which are
    // narrowed to 32 bits and then widened to the result.
    const auto order = static_cast<std::int32_t>(::CFDateCompare(DateRef(Handle()), DateRef(other->Handle()), nullptr));
    return order;
}

std::shared_ptr<fw::Date> CFDate::Operator_ConvertDate() const {
    if (!HoldsReference()) return nullptr;
    auto date = std::make_shared<fw::Date>();
    // The offset is zeroed before the seconds are set, so they are read as GMT. The local offset
    // is applied only once the instant is fixed.
    date->SetGMTOffset(0);
    date->SetTotalSeconds(AbsoluteTime() + AbsoluteTimeIntervalSince1904());
    // Shown in the local zone as it is at that instant (summer or winter
    // time), not as it is today.
    date->SetGMTOffset(fw::Date::LocalGMTOffsetAt(date->TotalSeconds()));
    return date;
}

void CFDate::Operator_Convert(const std::shared_ptr<fw::Date>& date) {
    if (!date) {
        // A null reference leaves the wrapper holding nothing, matching the nil date.
        Constructor(CFTypeRef(nullptr), HasOwnership(true));
        return;
    }
    Constructor(date);
}

double CFDate::Operator_Subtract(const std::shared_ptr<CFDate>& other) const {
    if (!other) throw fw::NilObjectException();
    // A nil other throws, but an other that holds no reference yields 0.
    if (!HoldsReference() || !other->HoldsReference()) return 0;
    return ::CFDateGetTimeIntervalSinceDate(DateRef(Handle()), DateRef(other->Handle()));
}

std::shared_ptr<fw::Date> CFDate::DateValue() const {
    return Operator_ConvertDate();
}

std::uint64_t CFDate::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFDateGetTypeID(); });
}

double CFDate::CurrentAbsoluteTime() {
    return ::CFAbsoluteTimeGetCurrent();
}

double CFDate::AbsoluteTimeIntervalSince1904() {
    // Empty when the lookup failed or found nothing: the known interval
    // stands in, so that no conversion is shifted by it.
    static ClassCache<std::optional<double>> cache;
    const std::optional<double>& exported = cache.Get([]() -> std::optional<double> {
        const std::shared_ptr<CFBundle> bundle = Carbon::Bundle();
        // A missing bundle is an error. A missing symbol, by contrast, falls back to the known
        // interval.
        if (!bundle) throw fw::NilObjectException();
        const void* address = bundle->DataPointerNotRetained("kCFAbsoluteTimeIntervalSince1904");
        if (!address) return std::nullopt;
        double interval;
        // memcpy reads the exported double without casting the untyped address to a double
        // pointer.
        std::memcpy(&interval, address, sizeof interval);
        return interval;
    });
    // Only an empty result, from a failed lookup, uses the known constant.
    return exported.value_or(kKnownIntervalSince1904);
}

std::shared_ptr<CFDate> CFDate::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    return fw::CheckedCast<CFDate>(CFType::CreateFromPListFile(file, 0));
}

std::shared_ptr<CFDate> CFDate::CreateFromPListString(const fw::Text& text) {
    return fw::CheckedCast<CFDate>(CFType::CreateFromPListString(text, 0));
}

}  // namespace CoreFoundation
