/*
 * Tests FunctionLoader, which looks up function entry points by function name and library name;
 * the Carbon name also reaches Core Foundation functions. Resolve returns null when nothing is
 * found, Exists answers true or false, and Require throws FunctionNotFoundException. Register
 * keeps one Registration per name pair, and that registration is looked up again after hidden
 * names change. Hide, FailNextExistsQuery and the query counters are process-wide state, so the
 * fixture resets them before and after every test.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <vector>

#include "cfobjects/framework/FunctionLoader.h"
#include "cfobjects/framework/FunctionNotFoundException.h"

using fw::FunctionLoader;
using fw::Text;

namespace {

constexpr const char* kCF = "CoreFoundation.framework";
constexpr const char* kCarbon = "Carbon.framework";

class FunctionLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { FunctionLoader::ResetTestSeams(); }
    void TearDown() override { FunctionLoader::ResetTestSeams(); }
};

}  // namespace

TEST_F(FunctionLoaderTest, FindsFunctionsOfTheTwoLibrariesOnly) {
    struct Case {
        const char* name;
        Text function, library;
        bool found;
    };
    // Only the two known library names find anything, and only their own functions. malloc is not
    // found, and neither is a name with an embedded zero byte, so a lookup does not stop at the
    // zero and match CFRetain.
    const std::vector<Case> cases = {
        {"Core Foundation function", "CFRetain", kCF, true},
        {"through the umbrella", "CFRetain", kCarbon, true},
        {"another function", "CFStringGetLength", kCarbon, true},
        {"missing function", "CFNoSuchFunction", kCarbon, false},
        {"unknown library", "CFRetain", "Nothing.framework", false},
        {"a function of a library they use", "malloc", kCF, false},
        {"empty name", "", kCF, false},
        {"name cut short by a zero byte", Text(std::string("CFRetain\0x", 10)), kCF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* const entry = FunctionLoader::Resolve(c.function, c.library);
        EXPECT_EQ(entry != nullptr, c.found);
        EXPECT_EQ(FunctionLoader::Exists(c.function, c.library), c.found);
        // Registered once, the function is found (or not) the same way every
        // time.
        const FunctionLoader::Registration& registration = FunctionLoader::Register(c.function, c.library);
        // Register returns a reference to one stored object per name pair, so a second call gives
        // the same address.
        EXPECT_EQ(&FunctionLoader::Register(c.function, c.library), &registration) << "one registration per names";
        for (int i = 0; i < 2; ++i) EXPECT_EQ(FunctionLoader::Resolve(registration), entry);
        if (c.found) {
            EXPECT_EQ(FunctionLoader::Require(c.function, c.library), entry);
            EXPECT_EQ(FunctionLoader::Require(registration), entry);
            continue;
        }
        // Both forms of Require must throw, and the exception names the function and the library
        // exactly as given.
        for (const bool registered : {false, true}) {
            try {
                (void)(registered ? FunctionLoader::Require(registration)
                                  : FunctionLoader::Require(c.function, c.library));
                ADD_FAILURE() << "no error";
            } catch (const fw::FunctionNotFoundException& e) {
                EXPECT_EQ(e.FunctionName(), c.function.ToUTF8());
                EXPECT_EQ(e.LibraryName(), c.library.ToUTF8());
            }
        }
    }
    // The entry point is the function itself.
    EXPECT_EQ(FunctionLoader::Resolve("CFGetRetainCount", kCarbon), reinterpret_cast<void*>(&::CFGetRetainCount));
}

TEST_F(FunctionLoaderTest, HiddenNamesAreNotFound) {
    FunctionLoader::Hide("CFHash");
    FunctionLoader::Hide("CFEqual");
    for (const char* library : {kCF, kCarbon}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(FunctionLoader::Resolve("CFHash", library), nullptr);
        EXPECT_FALSE(FunctionLoader::Exists("CFHash", library));
        EXPECT_THROW((void)FunctionLoader::Require("CFHash", library), fw::FunctionNotFoundException);
        EXPECT_NE(FunctionLoader::Resolve("CFRetain", library), nullptr);  // only the hidden names
    }
    FunctionLoader::Unhide("CFHash");
    EXPECT_NE(FunctionLoader::Resolve("CFHash", kCarbon), nullptr);
    // Unhide acts on one name only, so CFEqual stays hidden until UnhideAll.
    EXPECT_EQ(FunctionLoader::Resolve("CFEqual", kCarbon), nullptr);
    FunctionLoader::UnhideAll();
    EXPECT_NE(FunctionLoader::Resolve("CFEqual", kCarbon), nullptr);
}

TEST_F(FunctionLoaderTest, RegisteredFunctionIsMissingFromTheNextLookupAfterAHide) {
    const FunctionLoader::Registration& hash = FunctionLoader::Register("CFHash", kCarbon);
    void* const entry = FunctionLoader::Require(hash);
    ASSERT_EQ(FunctionLoader::Require(hash), entry) << "resolved and kept";

    FunctionLoader::Hide("CFHash");
    // Hiding a name also affects a registration resolved before the hide, so the kept entry is not
    // returned while its name is hidden.
    EXPECT_EQ(FunctionLoader::Resolve(hash), nullptr);
    EXPECT_THROW((void)FunctionLoader::Require(hash), fw::FunctionNotFoundException);
    FunctionLoader::Hide("CFEqual");
    // Hiding an unrelated name leaves CFHash hidden.
    EXPECT_EQ(FunctionLoader::Resolve(hash), nullptr);
    FunctionLoader::Unhide("CFHash");
    // Once the name is unhidden, the registration gives the same entry it had before.
    EXPECT_EQ(FunctionLoader::Resolve(hash), entry);
    FunctionLoader::Hide("CFHash");
    FunctionLoader::UnhideAll();
    EXPECT_EQ(FunctionLoader::Resolve(hash), entry);
}

TEST_F(FunctionLoaderTest, TheExistenceQueryCanFailOnce) {
    FunctionLoader::FailNextExistsQuery("loader unavailable", 7);
    EXPECT_NE(FunctionLoader::Resolve("CFRetain", kCarbon), nullptr);  // lookups are not affected
    try {
        (void)FunctionLoader::Exists("CFRetain", kCarbon);
        ADD_FAILURE() << "no error";
    } catch (const fw::RuntimeException& e) {
        EXPECT_EQ(e.Message(), "loader unavailable");
        EXPECT_EQ(e.ErrorNumber(), 7);
    }
    // The injected failure is used up by the first Exists call, and later calls answer normally.
    EXPECT_TRUE(FunctionLoader::Exists("CFRetain", kCarbon));
    EXPECT_TRUE(FunctionLoader::Exists("CFRetain", kCarbon));
}

TEST_F(FunctionLoaderTest, CountsEveryQuery) {
    (void)FunctionLoader::Resolve("CFRetain", kCF);
    (void)FunctionLoader::Resolve("CFNoSuchFunction", kCF);
    (void)FunctionLoader::Require("CFRetain", kCF);
    (void)FunctionLoader::Require(FunctionLoader::Register("CFRetain", kCF));
    FunctionLoader::FailNextExistsQuery();
    EXPECT_THROW((void)FunctionLoader::Exists("CFRetain", kCF), fw::RuntimeException);
    (void)FunctionLoader::Exists("CFRetain", kCF);
    // Each of the two Resolve and two Require calls counts once, whether it finds the function or
    // goes through a registration; Register itself adds nothing. Both Exists calls count,
    // including the one that threw.
    EXPECT_EQ(FunctionLoader::ResolveCount(), 4);
    EXPECT_EQ(FunctionLoader::ExistsCount(), 2);
    FunctionLoader::ResetCounts();
    EXPECT_EQ(FunctionLoader::ResolveCount(), 0);
    EXPECT_EQ(FunctionLoader::ExistsCount(), 0);
}
