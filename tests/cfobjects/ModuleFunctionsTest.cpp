/*
 * Tests module-level helpers over platform objects: the two ways of reading a string's text,
 * constants looked up by name through a system bundle, following a reference stored at a symbol's
 * address, system bundle wrappers, and pointer reads from a C array in a byte buffer. Each test
 * runs under the CFObjectsTest fixture. Call counters, cleared with TVCFResetCallCounts and read
 * through Calls, show which platform functions a helper reached. FunctionLoader::Hide and Unhide
 * make a bundle act as if it did not export a name. RetainCount checks show that each helper gives
 * back every retain it takes, also when it throws.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/core/Carbon.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/core/PointerWidthSavviness.h"
#include "cfobjects/core/StoredObject.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/framework/OutOfBoundsException.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFBundle.h"

namespace {

using cftest::CFObjectsTest;
using cftest::OwnedNumber;
using cftest::OwnedString;
using cftest::RetainCount;

using StringValueFunction = std::function<fw::Text(CFTypeRef)>;

// Pairs a label for SCOPED_TRACE with a reader, so each string test runs once against each of the
// two string-value functions.
struct StringValueForm {
    const char* name;
    StringValueFunction read;
};

// The static vector is built on the first call and shared by every later call and test.
const std::vector<StringValueForm>& StringValueForms() {
    static const std::vector<StringValueForm> forms = {
        {"NotRetainedStringValue", CoreFoundation::NotRetainedStringValue},
        {"RetainedStringValue", CoreFoundation::RetainedStringValue},
    };
    return forms;
}

// ---------------------------------------------------------------------------
// Text of a platform string

class StringValueTest : public CFObjectsTest {};

// Each form must give back exactly the UTF-8 bytes the string was made from. It must tag non-empty
// results as UTF-8 and leave the string at its single owning retain. The empty text is exempt from
// the encoding check because no encoding is required of an empty result.
TEST_F(StringValueTest, ReadsTheCharactersAsUtf8AndLeavesTheRetainCount) {
    const std::vector<const char*> texts = {"", "abc", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC",
                                            "\xF0\x9F\x98\x80 outside the basic plane"};
    for (const StringValueForm& form : StringValueForms()) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(form.name) + " of \"" + text + "\"");
            OwnedString string(text);
            const fw::Text result = form.read(string.get());
            EXPECT_EQ(result.Bytes(), text);
            if (!result.IsEmpty()) {
                ASSERT_TRUE(result.Encoding().has_value());
                EXPECT_EQ(result.Encoding()->Code(), fw::TextEncoding::kUTF8);
            }
            EXPECT_EQ(RetainCount(string.get()), 1);
        }
    }
}

// Counters are reset per form, so a nil argument must return empty text before either form reaches
// type checks, retains or the length and copy functions.
TEST_F(StringValueTest, NilGivesEmptyTextWithoutAPlatformCall) {
    for (const StringValueForm& form : StringValueForms()) {
        SCOPED_TRACE(form.name);
        ::TVCFResetCallCounts();
        EXPECT_TRUE(form.read(nullptr).IsEmpty());
        EXPECT_EQ(Calls({"CFGetTypeID", "CFRetain", "CFRelease", "CFStringGetLength", "CFStringGetCString"}), 0);
    }
}

// The expected message joins the reference's address in hex with the platform name of the number
// type. A retain count still at 1 after the throw shows that neither form keeps a retain on the
// error path.
TEST_F(StringValueTest, NumberReferenceRaisesTypeMismatchAndLeavesTheRetainCount) {
    OwnedNumber number(42);
    const std::string expected = "CFTypeRef &h" + cftest::Hex(number.get()) + " has unexpected type " +
                                 cftest::PlatformTypeName(::CFNumberGetTypeID()) + ".";
    for (const StringValueForm& form : StringValueForms()) {
        SCOPED_TRACE(form.name);
        try {
            form.read(number.get());
            ADD_FAILURE() << "no error";
        } catch (const fw::TypeMismatchException& e) {
            EXPECT_EQ(e.Message(), expected);
        }
        EXPECT_EQ(RetainCount(number.get()), 1);
    }
}

// All three functions are hidden, then shown again one per pass in the listed order. Pass one must
// report the first name, pass two the second, and pass three the third. This proves they are
// resolved in that order and that none of them is called until all three resolve. Counters are
// reset once, so the zero check covers every pass. The library named in each error is the Carbon
// framework, and with nothing hidden the read finally succeeds.
TEST_F(StringValueTest, ResolvesItsThreeFunctionsBeforeCallingAny) {
    const std::vector<const char*> order = {"CFStringGetMaximumSizeForEncoding", "CFStringGetLength",
                                            "CFStringGetCString"};
    OwnedString string("resolved");
    for (const char* f : order) fw::FunctionLoader::Hide(f);
    ::TVCFResetCallCounts();
    for (const char* missing : order) {
        SCOPED_TRACE(missing);
        try {
            CoreFoundation::NotRetainedStringValue(string.get());
            ADD_FAILURE() << "no error";
        } catch (const fw::FunctionNotFoundException& e) {
            EXPECT_EQ(e.FunctionName(), missing);
            EXPECT_EQ(e.LibraryName(), "Carbon.framework");
        }
        EXPECT_EQ(Calls({"CFStringGetMaximumSizeForEncoding", "CFStringGetLength", "CFStringGetCString"}), 0);
        fw::FunctionLoader::Unhide(missing);
    }
    EXPECT_EQ(CoreFoundation::NotRetainedStringValue(string.get()).Bytes(), "resolved");
}

// ---------------------------------------------------------------------------
// Exported constants read through the system bundle

class ConstantTest : public CFObjectsTest {};

// Each name must yield a non-nil string that the caller releases once. A real string constant
// comes back as that same object with non-empty text. An unknown name, an empty name, a number
// constant and a non-string object each give a zero-length string instead.
TEST_F(ConstantTest, StringConstantByName) {
    struct Case {
        const char* name;
        CFStringRef expected;  // nil: the empty string
    };
    const std::vector<Case> cases = {
        {"kCFStreamPropertyDataWritten", ::kCFStreamPropertyDataWritten},
        {"kCFNoSuchConstant", nullptr},
        {"", nullptr},
        {"kCFAbsoluteTimeIntervalSince1904", nullptr},  // a number, not a string reference
        {"kCFBooleanTrue", nullptr},                    // an object, not a string
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFStringRef value = CoreFoundation::CFConstant(c.name);
        ASSERT_NE(value, nullptr);
        if (c.expected) {
            EXPECT_EQ(value, c.expected);
            EXPECT_FALSE(cftest::Utf8(value).empty());
        } else {
            EXPECT_EQ(::CFStringGetLength(value), 0);
        }
        ::CFRelease(value);  // the caller's one release
    }
}

// Repeated calls must hand out the platform's own null allocator, the same pointer each time.
TEST_F(ConstantTest, NullAllocatorIsTheSameOnEveryCall) {
    const CFAllocatorRef first = CoreFoundation::kCFAllocatorNull();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, ::kCFAllocatorNull);
    EXPECT_EQ(CoreFoundation::kCFAllocatorNull(), first);
}

// With the symbol hidden, the accessor answers nil rather than throwing.
TEST_F(ConstantTest, NullAllocatorIsNilWhenTheBundleDoesNotExportIt) {
    fw::FunctionLoader::Hide("kCFAllocatorNull");
    EXPECT_EQ(CoreFoundation::kCFAllocatorNull(), nullptr);
}

// What is stored at a symbol's address is followed only when it is an object.
class StoredObjectTest : public CFObjectsTest {};

// Addresses come from the Carbon bundle without retaining. Object constants, including an
// allocator and a key string, are followed to the stored object. Numeric constants, a callbacks
// structure and an unknown symbol (nil address) give nil. Counters reset per case prove that no
// retain, release or type query is made.
TEST_F(StoredObjectTest, ObjectStoredAtGivesObjectsAndNilForAnythingElse) {
    auto bundle = Carbon::Bundle();
    ASSERT_NE(bundle, nullptr);
    struct Case {
        const char* symbol;
        CFTypeRef expected;
    };
    const std::vector<Case> cases = {
        {"kCFNull", ::kCFNull},
        {"kCFBooleanFalse", ::kCFBooleanFalse},
        {"kCFNumberNaN", ::kCFNumberNaN},
        {"kCFAllocatorNull", ::kCFAllocatorNull},
        {"kCFURLNameKey", ::kCFURLNameKey},
        {"kCFAbsoluteTimeIntervalSince1904", nullptr},
        {"kCFAbsoluteTimeIntervalSince1970", nullptr},
        {"kCFTypeDictionaryValueCallBacks", nullptr},
        {"kCFNoSuchConstant", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const void* address = bundle->DataPointerNotRetained(c.symbol);
        ::TVCFResetCallCounts();
        EXPECT_EQ(CoreFoundation::ObjectStoredAt(address), c.expected);
        EXPECT_EQ(Calls({"CFRetain", "CFRelease", "CFGetTypeID"}), 0);
    }

    // A stack slot holding a live string is followed to that string without adding a retain. A
    // double stored at an address is not taken for an object.
    OwnedString live("stored");
    const CFStringRef slot = live.get();
    EXPECT_EQ(CoreFoundation::ObjectStoredAt(&slot), slot);
    EXPECT_EQ(RetainCount(live.get()), 1);
    const double number = 3061152000.0;
    EXPECT_EQ(CoreFoundation::ObjectStoredAt(&number), nullptr);
    // A reference stored at an address that is not aligned for one.
    alignas(8) unsigned char unaligned[sizeof(CFTypeRef) + 1] = {};
    std::memcpy(unaligned + 1, &slot, sizeof slot);
    EXPECT_EQ(CoreFoundation::ObjectStoredAt(unaligned + 1), slot);
    EXPECT_EQ(CoreFoundation::ObjectStoredAt(nullptr), nullptr);
}

// Two calls must give two distinct wrappers around the same bundle handle. Each wrapper holds one
// retain, so the count rises by 2 and falls back when both are reset.
TEST_F(ConstantTest, SystemBundleFunctionsMakeANewWrapperAtEveryCall) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<CoreFoundation::CFBundle>()> bundle;
        const char* identifier;
    };
    const std::vector<Case> cases = {
        {"CoreFoundation::Bundle", CoreFoundation::Bundle, "com.apple.CoreFoundation"},
        {"Carbon::Bundle", Carbon::Bundle, "com.apple.Carbon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CFBundleRef expected = cftest::SystemBundle(c.identifier);
        const CFIndex before = RetainCount(expected);
        auto first = c.bundle();
        auto second = c.bundle();
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        EXPECT_EQ(first->Handle(), expected);
        EXPECT_EQ(second->Handle(), expected);
        EXPECT_EQ(RetainCount(expected), before + 2);
        first.reset();
        second.reset();
        EXPECT_EQ(RetainCount(expected), before);
    }
}

// ---------------------------------------------------------------------------
// Pointers in C arrays

TEST(PointerWidthTest, ReadsThePointerAtEightTimesTheIndexInMachineOrder) {
    // Pointers are 8 bytes here, so index i is read at byte 8*i. The 32-byte buffer holds indexes
    // 0 to 3: index 4 would start at byte 32 and index -1 before byte 0, and both throw. The round
    // trip is checked under both values of the buffer's endianness flag.
    EXPECT_EQ(PointerWidthSavviness::SizeOfPointer(), 8);
    for (bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian flag" : "big-endian flag");
        fw::ByteBuffer buffer(32);
        buffer.SetLittleEndian(littleEndian);
        int targets[4] = {};
        // Each slot i is written at offset 8*i, so index 2 reads bytes 16 to 23 and must give back
        // &targets[2].
        for (int i = 0; i < 4; ++i) buffer.SetPtrValue(8 * i, &targets[i]);
        EXPECT_EQ(PointerWidthSavviness::bsPtrValueFromCArray(buffer, 2), &targets[2]);
        EXPECT_EQ(PointerWidthSavviness::bsPtrValueFromCArray(buffer, 0), &targets[0]);
        EXPECT_THROW(PointerWidthSavviness::bsPtrValueFromCArray(buffer, 4), fw::OutOfBoundsException);
        EXPECT_THROW(PointerWidthSavviness::bsPtrValueFromCArray(buffer, -1), fw::OutOfBoundsException);
    }
}

}  // namespace
