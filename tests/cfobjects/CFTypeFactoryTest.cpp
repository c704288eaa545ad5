/*
 * Tests CFType's factory functions NewObject, NewObjectPtr and FromHandle. It checks which wrapper
 * class a platform reference gets from its type and a mutability argument, and how the ownership
 * flag affects retain counts and object lifetime. It also checks the order in which the factory
 * asks each class for its type identifier, and the type checks made by the collection classes. The
 * deprecation warning is turned off so that the older NewObjectPtr can be called. Every test runs
 * under CFObjectsTest, which fails any test that leaves a platform object alive.
 */
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/collections/CFArray.h"
#include "cfobjects/collections/CFDictionary.h"
#include "cfobjects/collections/CFMutableArray.h"
#include "cfobjects/collections/CFMutableDictionary.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/system/CFUUID.h"
#include "cfobjects/values/CFBoolean.h"
#include "cfobjects/values/CFData.h"
#include "cfobjects/values/CFDate.h"
#include "cfobjects/values/CFMutableData.h"
#include "cfobjects/values/CFMutableString.h"
#include "cfobjects/values/CFNull.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"

// The older, deprecated form is exercised on purpose.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using CoreFoundation::CFArray;
using CoreFoundation::CFBoolean;
using CoreFoundation::CFBundle;
using CoreFoundation::CFData;
using CoreFoundation::CFDate;
using CoreFoundation::CFDictionary;
using CoreFoundation::CFMutableArray;
using CoreFoundation::CFMutableData;
using CoreFoundation::CFMutableDictionary;
using CoreFoundation::CFMutableString;
using CoreFoundation::CFNull;
using CoreFoundation::CFNumber;
using CoreFoundation::CFString;
using CoreFoundation::CFType;
using CoreFoundation::CFURL;
using CoreFoundation::CFUUID;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::RetainCount;

using Wrapper = std::shared_ptr<CFType>;

// typeid on the dereferenced pointer gives the most-derived class, not the static CFType; the
// wrapper must not be null.
std::type_index ClassOf(const Wrapper& wrapper) {
    return std::type_index(typeid(*wrapper));
}

class CFTypeFactoryTest : public CFObjectsTest {};

// For a nil reference, every ownership flag and mutability value, including -1 and 3, gives a
// plain CFType wrapper holding nothing. That wrapper compares 0 against nil. FromHandle(0) gives
// the same kind of wrapper, and no call to CFGetTypeID, CFRetain or CFRelease is made.
TEST_F(CFTypeFactoryTest, NilGivesAWrapperHoldingNothingWhateverTheFlags) {
    for (bool owns : {false, true}) {
        for (std::int64_t mutability : {0, 1, 2, -1, 3}) {
            SCOPED_TRACE(std::to_string(owns) + ", mutability " + std::to_string(mutability));
            const Wrapper wrapper = CFType::NewObject(nullptr, HasOwnership(owns), mutability);
            ASSERT_NE(wrapper, nullptr);
            EXPECT_EQ(ClassOf(wrapper), std::type_index(typeid(CFType)));
            EXPECT_FALSE(wrapper->HoldsReference());
            EXPECT_EQ(wrapper->Operator_Compare(nullptr), 0);
            EXPECT_EQ(CFType::NewObjectPtr(nullptr, HasOwnership(owns), mutability)->Operator_Compare(nullptr), 0);
        }
    }
    EXPECT_FALSE(CFType::FromHandle(0)->HoldsReference());
    EXPECT_EQ(Calls({"CFGetTypeID", "CFRetain", "CFRelease"}), 0);
}

// A platform object made for a case, owned by the case.
struct Sample {
    const char* name;
    // Returns a +1 reference, which the case hands to the wrapper with ownership.
    std::function<CFTypeRef()> make;
    // The class for mutability 0, 1 and 2.
    std::type_index classes[3];
};

// The mutability argument picks the class, not the platform object's own mutability: an immutable
// array with mutability 1 still gets CFMutableArray. Arrays and dictionaries take the mutable
// class from 1; data and strings only from 2. Bundles, dates, numbers, URLs, null and UUIDs ignore
// the argument.
TEST_F(CFTypeFactoryTest, ClassFollowsTheTypeAndTheMutability) {
    const std::type_index array(typeid(CFArray)), mutableArray(typeid(CFMutableArray)), bundle(typeid(CFBundle)),
        date(typeid(CFDate)), number(typeid(CFNumber)), null(typeid(CFNull)), dictionary(typeid(CFDictionary)),
        mutableDictionary(typeid(CFMutableDictionary)), data(typeid(CFData)), mutableData(typeid(CFMutableData)),
        string(typeid(CFString)), mutableString(typeid(CFMutableString)), url(typeid(CFURL)), uuid(typeid(CFUUID));
    const std::vector<Sample> samples = {
        {"immutable array", [] { return ::CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks); },
         {array, mutableArray, mutableArray}},
        {"mutable array", [] { return ::CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks); },
         {array, mutableArray, mutableArray}},
        {"immutable dictionary",
         [] {
             return ::CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                         &kCFTypeDictionaryValueCallBacks);
         },
         {dictionary, mutableDictionary, mutableDictionary}},
        {"mutable dictionary",
         [] {
             return ::CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                &kCFTypeDictionaryValueCallBacks);
         },
         {dictionary, mutableDictionary, mutableDictionary}},
        {"system bundle", [] { return ::CFRetain(cftest::SystemBundle("com.apple.Carbon")); },
         {bundle, bundle, bundle}},
        {"immutable data", [] { return ::CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("abc"), 3); },
         {data, data, mutableData}},
        {"mutable data", [] { return ::CFDataCreateMutable(nullptr, 0); }, {data, data, mutableData}},
        {"date", [] { return ::CFDateCreate(nullptr, 1000.0); }, {date, date, date}},
        {"number", [] {
             SInt32 value = 3;
             return ::CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
         },
         {number, number, number}},
        {"immutable string", [] { return ::CFStringCreateWithCString(nullptr, "abc", kCFStringEncodingUTF8); },
         {string, string, mutableString}},
        {"mutable string", [] { return ::CFStringCreateMutable(nullptr, 0); }, {string, string, mutableString}},
        {"constant string", [] { return ::CFRetain(CFSTR("constant")); }, {string, string, mutableString}},
        {"URL", [] { return ::CFURLCreateWithString(nullptr, CFSTR("https://example.com/a"), nullptr); },
         {url, url, url}},
        {"null", [] { return ::CFRetain(kCFNull); }, {null, null, null}},
        {"UUID", [] { return ::CFUUIDCreate(nullptr); }, {uuid, uuid, uuid}},
    };
    for (const Sample& sample : samples) {
        for (std::int64_t mutability : {0, 1, 2}) {
            SCOPED_TRACE(std::string(sample.name) + ", mutability " + std::to_string(mutability));
            // A new object for each pass, freed with the wrapper at the end of the pass.
            CFTypeRef object = sample.make();
            const Wrapper wrapper = CFType::NewObject(object, HasOwnership(true), mutability);
            // The mutability value indexes the class expected for that sample.
            EXPECT_EQ(ClassOf(wrapper), sample.classes[mutability]);
            EXPECT_EQ(wrapper->Handle(), object);
        }
    }
}

// The same shared wrapper, the one CFBoolean::Get returns, is given whatever the flags are.
// Ownership true with mutability 2 does not change the retain count.
TEST_F(CFTypeFactoryTest, BooleansGetTheSharedWrapperOfTheirValue) {
    for (CFBooleanRef value : {kCFBooleanTrue, kCFBooleanFalse}) {
        SCOPED_TRACE(value == kCFBooleanTrue ? "true" : "false");
        const CFIndex before = RetainCount(value);
        const Wrapper first = CFType::NewObject(value, HasOwnership(false), 0);
        const Wrapper second = CFType::NewObject(value, HasOwnership(true), 2);
        EXPECT_EQ(first, second) << "the same wrapper object";
        EXPECT_EQ(first, CFBoolean::Get(value == kCFBooleanTrue));
        EXPECT_EQ(first->Handle(), value);
        EXPECT_EQ(RetainCount(value), before);
    }
}

// The factory asks the classes in a fixed order and stops at the first match. For the string, at
// row 8, rows 1 to 7 are asked once, row 8 at most once, and rows 9 to 11 never. The allocator
// matches none, so all 11 rows are asked.
TEST_F(CFTypeFactoryTest, EachClassIsAskedOnlyWhenTheEarlierOnesDidNotMatch) {
    // The type identifier functions of the rows, in the factory's order.
    const std::vector<const char*> rows = {"CFArrayGetTypeID",  "CFBooleanGetTypeID",    "CFBundleGetTypeID",
                                           "CFDataGetTypeID",   "CFDateGetTypeID",       "CFDictionaryGetTypeID",
                                           "CFNumberGetTypeID", "CFStringGetTypeID",     "CFURLGetTypeID",
                                           "CFNullGetTypeID",   "CFUUIDGetTypeID"};
    struct Case {
        const char* name;
        std::function<CFTypeRef()> make;
        // The position of the matching row, counted from 1; past the last
        // row when none matches.
        std::size_t rowsAsked;
    };
    const std::vector<Case> cases = {
        {"array", [] { return ::CFArrayCreate(nullptr, nullptr, 0, nullptr); }, 1},
        {"boolean",
         [] {
             // The shared wrappers are made first: making them asks other
             // classes (the bundle they are read from) and its own.
             CFBoolean::GetTrue();
             return ::CFRetain(kCFBooleanTrue);
         },
         2},
        {"bundle", [] { return ::CFRetain(::CFBundleGetMainBundle()); }, 3},
        {"data", [] { return ::CFDataCreateMutable(nullptr, 0); }, 4},
        {"date", [] { return ::CFDateCreate(nullptr, 0.0); }, 5},
        {"dictionary", [] { return ::CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr); }, 6},
        {"number", [] { return ::CFRetain(kCFNumberNaN); }, 7},
        {"string", [] { return ::CFStringCreateMutable(nullptr, 0); }, 8},
        {"URL", [] { return ::CFURLCreateWithString(nullptr, CFSTR("file:///tmp/"), nullptr); }, 9},
        {"null", [] { return ::CFRetain(kCFNull); }, 10},
        {"UUID", [] { return ::CFUUIDCreate(nullptr); }, 11},
        {"allocator, of no class", [] { return ::CFRetain(kCFAllocatorMalloc); }, rows.size() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the cached identifiers, since a cached one would skip the ask the counts look
        // for.
        CoreFoundation::ClassLevelState::ResetAllForTests();
        CFTypeRef object = c.make();
        ::TVCFResetCallCounts();
        const Wrapper wrapper = CFType::NewObject(object, HasOwnership(true), 0);
        // The rows before the match are asked once, those after it never;
        // the matching class may have its identifier already.
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const CFIndex asked = ::TVCFCallCount(rows[row]);
            // The matching class may have cached its identifier while the sample was made, as the
            // boolean case does through GetTrue.
            if (row + 1 == c.rowsAsked) {
                EXPECT_LE(asked, 1) << rows[row];
            } else {
                EXPECT_EQ(asked, row < c.rowsAsked ? 1 : 0) << rows[row];
            }
        }
    }
}

// An unmatched type gives a plain CFType that still holds the reference and reports the
// allocator's type; mutability 2 changes nothing.
TEST_F(CFTypeFactoryTest, UnmatchedTypeGivesAPlainWrapperHoldingTheReference) {
    const CFTypeRef allocator = kCFAllocatorMalloc;
    const Wrapper wrapper = CFType::NewObject(allocator, HasOwnership(false), 2);
    EXPECT_EQ(ClassOf(wrapper), std::type_index(typeid(CFType)));
    EXPECT_EQ(wrapper->Handle(), allocator);
    EXPECT_EQ(wrapper->TypeID(), ::CFAllocatorGetTypeID());
}

// Each borrowing form retains once, giving a count of 2, and releases at destruction. FromHandle
// takes the address as an integer, borrows, and gives CFArray. The owning form adds no retain, and
// destroying it frees the array.
TEST_F(CFTypeFactoryTest, OwnershipFollowsTheFlag) {
    // Count 1 from creation; it is handed to the owner below, which frees it, so the test makes no
    // release of its own.
    CFMutableArrayRef array = ::CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    struct Case {
        const char* name;
        std::function<Wrapper()> make;
        std::type_index wrapperClass;
    };
    const std::vector<Case> borrowing = {
        {"NewObject without ownership", [&] { return CFType::NewObject(array, HasOwnership(false), 1); },
         std::type_index(typeid(CFMutableArray))},
        {"older form without ownership",
         [&] { return CFType::NewObjectPtr(array, HasOwnership(false), 0); }, std::type_index(typeid(CFArray))},
        {"FromHandle", [&] { return CFType::FromHandle(reinterpret_cast<std::intptr_t>(array)); },
         std::type_index(typeid(CFArray))},
    };
    for (const Case& c : borrowing) {
        SCOPED_TRACE(c.name);
        Wrapper wrapper = c.make();
        EXPECT_EQ(ClassOf(wrapper), c.wrapperClass);
        EXPECT_EQ(RetainCount(array), 2) << "one retain of the wrapper's own";
        wrapper.reset();
        EXPECT_EQ(RetainCount(array), 1) << "given back at destruction";
    }

    // A Create result handed over is the wrapper's: it goes with it.
    Wrapper owner = CFType::NewObject(array, HasOwnership(true), 0);
    EXPECT_EQ(RetainCount(array), 1);
    EXPECT_EQ(::TVCFLiveObjectCount(::CFArrayGetTypeID()), 1);
    owner.reset();
    EXPECT_EQ(::TVCFLiveObjectCount(::CFArrayGetTypeID()), 0);
}

// The typed New of each collection class accepts a reference of its own type and throws
// TypeMismatchException for any other. The refused object's retain count is unchanged. The
// dictionary classes accept nil.
TEST_F(CFTypeFactoryTest, CollectionClassesCheckTheirType) {
    CFTypeRef array = ::CFArrayCreate(nullptr, nullptr, 0, nullptr);
    // Borrowed from the system, so the test never releases it.
    CFTypeRef bundle = cftest::SystemBundle("com.apple.Carbon");
    struct Case {
        const char* name;
        std::function<Wrapper(CFTypeRef)> make;
        CFTypeRef accepted;
        CFTypeRef refused;
        CFTypeID expected;
    };
    const std::vector<Case> cases = {
        {"CFArray", [](CFTypeRef r) { return CFType::New<CFArray>(r, HasOwnership(false)); }, array, bundle,
         ::CFArrayGetTypeID()},
        {"CFMutableArray", [](CFTypeRef r) { return CFType::New<CFMutableArray>(r, HasOwnership(false)); }, array,
         bundle, ::CFArrayGetTypeID()},
        {"CFDictionary", [](CFTypeRef r) { return CFType::New<CFDictionary>(r, HasOwnership(false)); }, nullptr,
         array, ::CFDictionaryGetTypeID()},
        {"CFMutableDictionary", [](CFTypeRef r) { return CFType::New<CFMutableDictionary>(r, HasOwnership(false)); },
         nullptr, array, ::CFDictionaryGetTypeID()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make(c.accepted)->Handle(), c.accepted);
        const CFIndex before = RetainCount(c.refused);
        try {
            c.make(c.refused);
            ADD_FAILURE() << "no type mismatch";
        } catch (const fw::TypeMismatchException& e) {
            // The message names the refused handle in hex, its platform type name and the expected
            // type name.
            EXPECT_EQ(e.Message(), "CFTypeRef &h" + cftest::Hex(c.refused) + " has ID " +
                                       cftest::PlatformTypeName(::CFGetTypeID(c.refused)) + " but " +
                                       cftest::PlatformTypeName(c.expected) + " was expected.");
        }
        EXPECT_EQ(RetainCount(c.refused), before);
    }
    ::CFRelease(array);
}

}  // namespace
