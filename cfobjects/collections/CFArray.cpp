/*
 * Wraps a platform array reference and converts it to and from wrapper lists, text lists,
 * framework variants and property lists. Each indexed read goes through Value, which checks the
 * index against the platform count before fetching. CFValue and CFStringRefValue add an object
 * check (RequireObject), and CFStringRefValue also adds a string-type check. Construction turns
 * wrappers into a C array of references (GetValuesAsCArray) and creates the array with the
 * standard callbacks from the Core Foundation bundle (DefaultCallbacks), so the array takes its
 * own retains. Type identifiers and the callback address are kept in function-local ClassCache
 * statics that every call shares.
 */
#include "cfobjects/collections/CFArray.h"

#include <CoreFoundation/TVObjectCheck.h>

#include <string>
#include <type_traits>

#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/core/PlatformText.h"
#include "cfobjects/core/PointerWidthSavviness.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/collections/CFMutableArray.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/values/CFBoolean.h"
#include "cfobjects/values/CFDate.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"

namespace CoreFoundation {

namespace {

CFArrayRef ArrayRef(CFTypeRef ref) {
    return static_cast<CFArrayRef>(ref);
}

// An element about to be handed to the platform as an object: an array may
// hold other things (range records), which must never get there.
void RequireObject(const void* element, std::int64_t index) {
    // A nil element passes without error, so callers can treat it as a missing element; only a
    // non-nil element that is not an object raises.
    if (!element || ::TVCFIsObject(element)) return;
    throw fw::TypeMismatchException("Value &h" + HexAddress(element) + " at index " + std::to_string(index) +
                                    " is not an object.");
}

}  // namespace

std::uint64_t CFArray::Event_ClassID() const {
    return ClassID();
}

fw::Variant CFArray::Event_VariantValue() const {
    // Builds one variant per index through CFValue, so a single non-object element raises
    // TypeMismatchException and no variant is returned.
    auto values = std::make_shared<std::vector<fw::Variant>>();
    // Count is 0 for a wrapper without a reference, which gives an empty variant array.
    const std::int64_t count = Count();
    values->reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) values->push_back(CFValue(i)->VariantValue());
    return fw::Variant(values);
}

CFStringRef CFArray::CFStringRefValue(std::int64_t index) const {
    const void* element = Value(index);
    // The nil check comes before the object and type checks, so an out-of-range index (for example
    // 5 in a 3-element array) answers nil instead of raising.
    if (!element) return nullptr;
    RequireObject(element, index);

    // This cache is shared by every call; the platform is asked for the string type identifier
    // through this lambda only when the cache has no value.
    static ClassCache<CFTypeID> stringTypeID;
    const CFTypeID stringType = stringTypeID.Get([] { return ::CFStringGetTypeID(); });
    const CFTypeID actual = ::CFGetTypeID(element);
    if (actual != stringType) {
        throw fw::TypeMismatchException("Value &h" + HexAddress(element) + " at index " + std::to_string(index) +
                                        " has unexpected type " + TypeIDDescription(actual).ToUTF8() + ".");
    }
    // The retain is taken only after every check has passed, so the caller gets exactly one
    // reference to release and nothing leaks when a check throws.
    return static_cast<CFStringRef>(::CFRetain(element));
}

std::shared_ptr<CFType> CFArray::CFValue(std::int64_t index) const {
    void* element = Value(index);
    // There is no nil shortcut here: a missing element goes on to NewObjectPtr as nil and comes
    // back as a wrapper that holds nothing.
    RequireObject(element, index);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return NewObjectPtr(element, HasOwnership(false), 0);
#pragma GCC diagnostic pop
}

std::shared_ptr<CFArray> CFArray::Clone() const {
    // A wrapper without a reference is never handed to CFArrayCreateCopy; it gets an empty wrapper
    // instead.
    if (!HoldsReference()) return New<CFArray>(CFTypeRef(nullptr), HasOwnership(true));
    // CFArrayCreateCopy returns a reference the caller owns, so HasOwnership(true) adopts it
    // without another retain; the copy is immutable even when the source is mutable.
    return New<CFArray>(CFTypeRef(::CFArrayCreateCopy(nullptr, ArrayRef(Operator_Convert()))), HasOwnership(true));
}

void CFArray::Constructor(const std::shared_ptr<std::vector<std::shared_ptr<CFType>>>& values) {
    // Validation happens here, before any platform call, so a nil list or a wrapper without a
    // reference throws and no array is created.
    const std::shared_ptr<fw::ByteBuffer> references = GetValuesAsCArray(values);
    const CFArrayCallBacks* callBacks = DefaultCallbacks();
    // The buffer only borrows the wrappers' handles; the callbacks retain each element during
    // creation, so the wrappers may be dropped afterwards.
    CFArrayRef array = ::CFArrayCreate(nullptr, reinterpret_cast<const void**>(references->Data()),
                                       static_cast<CFIndex>(values->size()), callBacks);
    Constructor(CFTypeRef(array), HasOwnership(true));
}

void CFArray::Constructor(const std::shared_ptr<std::vector<fw::Text>>& texts) {
    auto strings = std::make_shared<std::vector<std::shared_ptr<CFType>>>();
    // A nil text list leaves strings empty, which the list constructor turns into an empty array.
    if (texts) {
        strings->reserve(texts->size());
        for (const fw::Text& text : *texts) {
            std::shared_ptr<CFString> string = Allocate<CFString>();
            // When a text cannot become a string, the wrapper holds no reference and the list
            // constructor then rejects it with NilObjectException.
            string->Operator_Convert(text);
            strings->push_back(std::move(string));
        }
    }
    Constructor(strings);
}

std::shared_ptr<std::vector<fw::Variant>> CFArray::Operator_ConvertVariantArray() const {
    const fw::Variant value = VariantValue();
    std::shared_ptr<std::vector<fw::Variant>> values = value.ArrayValue<fw::Variant>();
    // ArrayValue answers nil when the variant holds no array of variants; that case raises here.
    if (!values) throw fw::TypeMismatchException("The variant does not hold an array of variants.");
    return values;
}

std::shared_ptr<std::vector<fw::Text>> CFArray::StringValues() const {
    auto texts = std::make_shared<std::vector<fw::Text>>();
    if (!HoldsReference()) return texts;

    static ClassCache<CFTypeID> stringTypeID;
    const CFTypeID stringType = stringTypeID.Get([] { return ::CFStringGetTypeID(); });
    const std::int64_t count = Count();
    // One pointer-sized slot per element: for example, 3 elements on a 64-bit run take 24 bytes,
    // all filled by one CFArrayGetValues call.
    fw::ByteBuffer elements(count * PointerWidthSavviness::SizeOfPointer());
    ::CFArrayGetValues(ArrayRef(Handle()), CoreFoundation::CFRangeMake(0, count),
                       reinterpret_cast<const void**>(elements.Data()));
    texts->reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const void* element = PointerWidthSavviness::bsPtrValueFromCArray(elements, i);
        // The object check runs first and short-circuits, so CFGetTypeID never receives something
        // that is not an object, such as a range record.
        if (!::TVCFIsObject(element) || ::CFGetTypeID(element) != stringType) {
            // The first element that fails aborts the whole call, so no partial list is returned.
            throw fw::TypeMismatchException("At least one value is not a string");
        }
        texts->push_back(fw::PlatformString::Retain(static_cast<CFStringRef>(element)).ToText());
    }
    return texts;
}

void* CFArray::Value(std::int64_t index) const {
    // Negative indexes are refused here, and indexes at or past the count are refused below: with
    // 3 elements, -1 and 3 both give nil.
    if (!HoldsReference() || index < 0) return nullptr;
    const CFArrayRef array = ArrayRef(Handle());
    if (index >= ::CFArrayGetCount(array)) return nullptr;
    // The platform hands back a const pointer; it is returned unretained and stays owned by the
    // array.
    return const_cast<void*>(::CFArrayGetValueAtIndex(array, index));
}

std::int64_t CFArray::Count() const {
    if (!HoldsReference()) return 0;
    return ::CFArrayGetCount(ArrayRef(Handle()));
}

std::uint64_t CFArray::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFArrayGetTypeID(); });
}

std::shared_ptr<CFArray> CFArray::CreateFromObjectsArray(const fw::Variant& value) {
    // The capacity 0 gives no size hint. The result is never nil, even when nothing is appended to
    // it.
    const auto array = New<CFMutableArray>(std::int64_t(0));
    // Each element of the typed array, converted by `convert`; a typed array
    // of another element type gives nothing.
    auto appendEach = [&array, &value]<class T>(std::type_identity<T>, auto convert) {
        if (const auto elements = value.ArrayValue<T>()) {
            // Append returns early for a wrapper that holds no reference, so an element that
            // converts to nothing is left out.
            for (const T& element : *elements) array->Append(convert(element));
        }
    };
    switch (value.ArrayElementType()) {
        case fw::Variant::kTypeBoolean:
            appendEach(std::type_identity<bool>(),
                       [](bool element) { return element ? CFBoolean::GetTrue() : CFBoolean::GetFalse(); });
            break;
        case fw::Variant::kTypeInt32:
            appendEach(std::type_identity<std::int32_t>(), [](std::int32_t element) {
                // A 32-bit integer is widened to 64 bits before it becomes a number.
                return New<CFNumber>(fw::Variant(static_cast<std::int64_t>(element)));
            });
            break;
        case fw::Variant::kTypeInt64:
            appendEach(std::type_identity<std::int64_t>(),
                       [](std::int64_t element) { return New<CFNumber>(fw::Variant(element)); });
            break;
        case fw::Variant::kTypeText:
            appendEach(std::type_identity<fw::Text>(), [](const fw::Text& element) { return New<CFString>(element); });
            break;
        case fw::Variant::kTypeDouble:
            appendEach(std::type_identity<double>(), [](double element) { return New<CFNumber>(fw::Variant(element)); });
            break;
        case fw::Variant::kTypeDate:
            appendEach(std::type_identity<std::shared_ptr<fw::Date>>(),
                       [](const std::shared_ptr<fw::Date>& element) { return New<CFDate>(element); });
            break;
        case fw::Variant::kTypeObject:
            appendEach(std::type_identity<fw::Variant>(),
                       [](const fw::Variant& element) { return CoreFoundation::CFTypeFromVariant(element); });
            break;
        // Any other element type, or a variant that holds no array, leaves the mutable array
        // empty.
        default:
            break;
    }
    return array;
}

const CFArrayCallBacks* CFArray::DefaultCallbacks() {
    // There are two separate caches: one keeps the bundle wrapper and one keeps the callback
    // address read from it.
    static ClassCache<std::shared_ptr<CFBundle>> bundle;
    static ClassCache<const CFArrayCallBacks*> callBacks;
    const CFArrayCallBacks* address = callBacks.Get([]() -> const CFArrayCallBacks* {
        const std::shared_ptr<CFBundle>& coreFoundation =
            bundle.Get([] { return CFBundle::NewCFBundleFromID("com.apple.CoreFoundation"); });
        if (!coreFoundation) return nullptr;
        // This is the address of a data symbol inside the framework; it is read in place and never
        // retained.
        return static_cast<const CFArrayCallBacks*>(coreFoundation->DataPointerNotRetained("kCFTypeArrayCallBacks"));
    });
    // Without the callbacks an array would hold its elements without
    // retaining them: none is made.
    if (!address) throw fw::NilObjectException();
    return address;
}

std::shared_ptr<fw::ByteBuffer> CFArray::GetValuesAsCArray(
    const std::shared_ptr<std::vector<std::shared_ptr<CFType>>>& values) {
    if (!values) throw fw::NilObjectException();
    // Each element gets an 8-byte slot: 3 wrappers take 24 bytes at offsets 0, 8 and 16.
    auto references = fw::ByteBuffer::Create(static_cast<std::int64_t>(values->size()) * 8);
    std::int64_t offset = 0;
    for (const std::shared_ptr<CFType>& value : *values) {
        // The platform must not get a nil element.
        if (!value || !value->HoldsReference()) throw fw::NilObjectException();
        // Handles are stored unretained, so the buffer is valid only while the wrappers in the
        // list are alive.
        references->SetPtrValue(offset, value->Handle());
        offset += 8;
    }
    return references;
}

std::shared_ptr<CFArray> CFArray::MakeFromPList(const std::shared_ptr<CFPropertyList>& list) {
    // A nil list, or a list of any other class, gives nil; mutable arrays pass because they derive
    // from CFArray.
    return std::dynamic_pointer_cast<CFArray>(list);
}

std::shared_ptr<CFArray> CFArray::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    // Mutability 0 asks for an immutable read.
    return MakeFromPList(CFType::CreateFromPListFile(file, 0));
}

std::shared_ptr<CFArray> CFArray::CreateFromPListString(const fw::Text& text) {
    return MakeFromPList(CFType::CreateFromPListString(text, 0));
}

}  // namespace CoreFoundation
