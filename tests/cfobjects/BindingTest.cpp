#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/core/AvailabilityCheck.h"
#include "cfobjects/core/Binding.h"
#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/framework/RuntimeException.h"

namespace {

using CoreFoundation::AvailabilityCheck;
using CoreFoundation::kByNameBindings;
using cftest::CFObjectsTest;

class ByNameTableTest : public CFObjectsTest {};

TEST_F(ByNameTableTest, EveryRowNamesAFunctionItsLibraryHasOnce) {
    std::set<std::string_view> seen;
    for (const auto& row : kByNameBindings) {
        SCOPED_TRACE(std::string(row.function));
        EXPECT_TRUE(seen.insert(row.function).second) << "listed twice";
        EXPECT_TRUE(row.library == "CoreFoundation.framework" || row.library == "Carbon.framework");
        EXPECT_NE(fw::FunctionLoader::Resolve(std::string(row.function), std::string(row.library)), nullptr);
        EXPECT_EQ(CoreFoundation::BindingOf(row.id).function, row.function) << "rows out of order";
    }
}

TEST_F(ByNameTableTest, HiddenFunctionRaisesNotFoundWithTheRowsNames) {
    for (const auto& row : kByNameBindings) {
        const std::string function(row.function);
        SCOPED_TRACE(function);
        fw::FunctionLoader::Hide(function);
        try {
            CoreFoundation::detail::ResolveEntryPoint(row.id);
            ADD_FAILURE() << "no error";
        } catch (const fw::FunctionNotFoundException& e) {
            EXPECT_EQ(e.FunctionName(), function);
            EXPECT_EQ(e.LibraryName(), row.library);
        }
        fw::FunctionLoader::Unhide(function);
        EXPECT_NE(CoreFoundation::detail::ResolveEntryPoint(row.id), nullptr) << "asked again at the next call";
    }
}

// ---------------------------------------------------------------------------
// Availability checks

class AvailabilityCheckTest : public CFObjectsTest {};

TEST_F(AvailabilityCheckTest, AsksTheLoaderOnceAndKeepsTheAnswer) {
    struct Case {
        const char* function;
        bool hidden;
        bool available;
    };
    const std::vector<Case> cases = {
        {"CFRetain", false, true},
        {"CFRetain", true, false},
        {"CFNoSuchFunction", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + (c.hidden ? ", hidden" : ""));
        if (c.hidden) fw::FunctionLoader::Hide(c.function);
        fw::FunctionLoader::ResetCounts();
        AvailabilityCheck check(c.function);
        EXPECT_TRUE(check.NeedsCheck());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(check.IsAvailable(), c.available);
        // Unhiding changes nothing: the answer is kept for the run.
        fw::FunctionLoader::UnhideAll();
        EXPECT_EQ(check.IsAvailable(), c.available);
        EXPECT_EQ(fw::FunctionLoader::ExistsCount(), 1);
        EXPECT_FALSE(check.NeedsCheck());
        EXPECT_EQ(check.IsAvailableFlag(), c.available);
    }
}

TEST_F(AvailabilityCheckTest, AFailedQueryIsAskedAgain) {
    AvailabilityCheck check("CFRetain");
    fw::FunctionLoader::FailNextExistsQuery("not now", 5);
    try {
        check.IsAvailable();
        ADD_FAILURE() << "the query's error must propagate";
    } catch (const fw::RuntimeException& e) {
        EXPECT_EQ(e.Message(), "not now");
    }
    EXPECT_TRUE(check.NeedsCheck());
    EXPECT_TRUE(check.IsAvailable());
    EXPECT_TRUE(check.IsAvailable());
    EXPECT_EQ(fw::FunctionLoader::ExistsCount(), 2);
}

}  // namespace
