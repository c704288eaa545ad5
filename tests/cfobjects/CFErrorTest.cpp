/*
 * Tests the error wrapper's reads of domain, code and description, its conversion to MacOSError,
 * and RaiseExceptionAndRelease, plus the MacOSError constructors. MakeError builds platform errors
 * with an optional description in the user info, and Wrap hands the caller's retain to the
 * wrapper. The conversion message joins the trimmed domain and description with ": " and drops
 * whichever is empty, while the reads themselves return text untrimmed. Tests that hide platform
 * functions check that a wrapper holding no reference asks nothing, and that each function is
 * bound by name from Carbon.framework.
 */
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/core/CFError.h"
#include "cfobjects/core/MacOSError.h"
#include "cfobjects/framework/TypeMismatchException.h"

namespace {

using CoreFoundation::CFError;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using CoreFoundation::MacOSError;
using cftest::CFObjectsTest;
using cftest::OwnedString;

/// A platform error (owned by the caller) with a domain, a code and, when
/// given, the description for the user.
CFErrorRef MakeError(CFStringRef domain, CFIndex code, CFStringRef description = nullptr) {
    // With no description the count is 0, so the user info gets no entries and the platform
    // supplies its own description.
    const void* key = kCFErrorLocalizedDescriptionKey;
    const void* value = description;
    return ::CFErrorCreateWithUserInfoKeysAndValues(nullptr, domain, code, &key, &value, description ? 1 : 0);
}

std::shared_ptr<CFError> Wrap(CFErrorRef error) {
    // HasOwnership(true) hands the retain from MakeError to the wrapper.
    return CFType::New<CFError>(error, HasOwnership(true));
}

class CFErrorTest : public CFObjectsTest {};

TEST_F(CFErrorTest, ConvertsToAMacOSError) {
    struct Case {
        const char* domain;
        const char* description;
        CFIndex code;
        const char* message;
    };
    // Whitespace around either part is trimmed before joining: " com.example " with an empty
    // description gives "com.example", and whitespace-only parts count as empty.
    const std::vector<Case> cases = {
        {"com.example", "It failed.", 5, "com.example: It failed."},
        {" com.example ", "", 5, "com.example"},
        {"", "It failed.", -1, "It failed."},
        {"", "", 0, ""},
        {"\tcom.example\n", "  It failed.  ", 7, "com.example: It failed."},
        {"  ", " \n ", 3, ""},
        {"Zürich", "Ça a échoué.", 9, "Zürich: Ça a échoué."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.domain + "] [" + c.description + "]");
        OwnedString domain(c.domain), description(c.description);
        auto error = Wrap(MakeError(domain.get(), c.code, description.get()));
        EXPECT_EQ(error->Domain().ToUTF8(), c.domain);
        EXPECT_EQ(error->Description().ToUTF8(), c.description);
        EXPECT_EQ(error->Code(), c.code);
        const MacOSError converted = error->Operator_ConvertMacOSError();
        EXPECT_EQ(converted.ErrorNumber(), c.code);
        EXPECT_EQ(converted.Message(), c.message);
    }
}

TEST_F(CFErrorTest, DescriptionIsThePlatformsWhenNoneIsGiven) {
    auto error = Wrap(::CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 2, nullptr));
    // With no description given, the platform's text names the domain and code.
    EXPECT_EQ(error->Description().ToUTF8(), "The operation couldn\u2019t be completed. (NSPOSIXErrorDomain error 2.)");
    EXPECT_EQ(error->Operator_ConvertMacOSError().Message(),
              "NSPOSIXErrorDomain: The operation couldn\u2019t be completed. (NSPOSIXErrorDomain error 2.)");
}

TEST_F(CFErrorTest, AWrapperWithoutAReferenceAsksNothing) {
    // With the three reads hidden, any platform call would raise, so the defaults below show that
    // none is made.
    for (const char* f : {"CFErrorGetCode", "CFErrorCopyDescription", "CFErrorGetDomain"}) fw::FunctionLoader::Hide(f);
    auto none = CFType::New<CFError>(nullptr, HasOwnership(true));
    EXPECT_EQ(none->Code(), 0);
    EXPECT_EQ(none->Description().ToUTF8(), "");
    EXPECT_EQ(none->Domain().ToUTF8(), "");
    const MacOSError converted = none->Operator_ConvertMacOSError();
    EXPECT_EQ(converted.ErrorNumber(), 0);
    EXPECT_EQ(converted.Message(), "");
    EXPECT_TRUE(none->VariantValue().IsNil());
}

TEST_F(CFErrorTest, ReadingTheDomainLeavesItsRetainCount) {
    OwnedString domain("com.example.counted");
    auto error = Wrap(MakeError(domain.get(), 1));
    // Reading the domain twice leaves its retain count as before.
    const CFIndex before = cftest::RetainCount(domain.get());
    EXPECT_EQ(error->Domain().ToUTF8(), "com.example.counted");
    EXPECT_EQ(error->Domain().ToUTF8(), "com.example.counted");
    EXPECT_EQ(cftest::RetainCount(domain.get()), before);
}

TEST_F(CFErrorTest, TypeAndVariant) {
    EXPECT_EQ(CFError::ClassID(), ::CFErrorGetTypeID());
    auto error = Wrap(MakeError(kCFErrorDomainCocoa, 4));
    EXPECT_EQ(error->TypeID(), CFError::ClassID());
    EXPECT_TRUE(error->VariantValue().IsNil());
    OwnedString text("not an error");
    // Wrapping a string as an error raises TypeMismatchException and leaves the string's retain
    // count at 1.
    EXPECT_THROW(CFType::New<CFError>(text.get(), HasOwnership(false)), fw::TypeMismatchException);
    EXPECT_EQ(cftest::RetainCount(text.get()), 1);
}

TEST_F(CFErrorTest, RaiseExceptionAndReleaseRaisesTheConversionAfterReleasing) {
    // A null error raises nothing.
    EXPECT_NO_THROW(CFError::RaiseExceptionAndRelease(nullptr));

    OwnedString description("The disk is full.");
    CFErrorRef error = MakeError(kCFErrorDomainPOSIX, 28, description.get());
    ASSERT_EQ(::TVCFLiveObjectCount(::CFErrorGetTypeID()), 1);
    try {
        CFError::RaiseExceptionAndRelease(const_cast<void*>(static_cast<const void*>(error)));
        ADD_FAILURE() << "nothing raised";
    } catch (const MacOSError& e) {
        EXPECT_EQ(e.ErrorNumber(), 28);
        EXPECT_EQ(e.Message(), "NSPOSIXErrorDomain: The disk is full.");
    }
    EXPECT_EQ(::TVCFLiveObjectCount(::CFErrorGetTypeID()), 0) << "released";

    // A conversion that fails still gives the error back.
    error = MakeError(kCFErrorDomainPOSIX, 1);
    // Hiding the domain read makes the conversion fail: its FunctionNotFoundException is raised in
    // place of the MacOSError, and the error is still released.
    fw::FunctionLoader::Hide("CFErrorGetDomain");
    EXPECT_THROW(CFError::RaiseExceptionAndRelease(const_cast<void*>(static_cast<const void*>(error))),
                 fw::FunctionNotFoundException);
    EXPECT_EQ(::TVCFLiveObjectCount(::CFErrorGetTypeID()), 0);
}

TEST_F(CFErrorTest, EachFunctionBoundByNameCanBeMissing) {
    auto error = Wrap(MakeError(kCFErrorDomainOSStatus, -43));
    // Each read fails alone when its function is hidden, and the conversion fails when any one of
    // the three is missing.
    const char* const carbon = "Carbon.framework";
    cftest::ExpectEachRaisesFunctionNotFound({
        {"CFErrorGetCode", carbon, [&] { error->Code(); }},
        {"CFErrorCopyDescription", carbon, [&] { error->Description(); }},
        {"CFErrorGetDomain", carbon, [&] { error->Domain(); }},
        {"CFErrorGetCode", carbon, [&] { error->Operator_ConvertMacOSError(); }},
        {"CFErrorCopyDescription", carbon, [&] { error->Operator_ConvertMacOSError(); }},
        {"CFErrorGetDomain", carbon, [&] { error->Operator_ConvertMacOSError(); }},
    });
}

class MacOSErrorTest : public ::testing::Test {};

TEST_F(MacOSErrorTest, Constructors) {
    struct Case {
        const char* name;
        MacOSError error;
        std::int64_t number;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"number", MacOSError(-43), -43, ""},
        {"number and message", MacOSError(2, "No such file"), 2, "No such file"},
        {"message", MacOSError(fw::Text("Disk full")), 0, "Disk full"},
        {"number 0", MacOSError(0), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.ErrorNumber(), c.number);
        EXPECT_EQ(c.error.Message(), c.message);
        // A MacOSError is usable through its OSError base with the same number.
        const CoreFoundation::OSError& asOSError = c.error;
        EXPECT_EQ(asOSError.ErrorNumber(), c.number);
        // what() falls back to the class name when the message is empty.
        EXPECT_STREQ(c.error.what(), *c.message ? c.message : "MacOSError");
    }
}

}  // namespace
