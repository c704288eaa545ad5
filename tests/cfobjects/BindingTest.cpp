#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/core/AvailabilityCheck.h"
#include "cfobjects/core/Binding.h"
#include "cfobjects/framework/FunctionNotFoundException.h"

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
        EXPECT_NE(::TVFunctionLoaderResolve(std::string(row.library).c_str(), std::string(row.function).c_str()),
                  nullptr);
        EXPECT_EQ(CoreFoundation::BindingOf(row.id).function, row.function) << "rows out of order";
    }
}

TEST_F(ByNameTableTest, HiddenFunctionRaisesNotFoundWithTheRowsNames) {
    for (const auto& row : kByNameBindings) {
        const std::string function(row.function);
        SCOPED_TRACE(function);
        ::TVFunctionLoaderHide(function.c_str());
        try {
            CoreFoundation::detail::ResolveEntryPoint(row.id);
            ADD_FAILURE() << "no error";
        } catch (const fw::FunctionNotFoundException& e) {
            EXPECT_EQ(e.FunctionName(), function);
            EXPECT_EQ(e.LibraryName(), row.library);
        }
        ::TVFunctionLoaderUnhide(function.c_str());
        EXPECT_NE(CoreFoundation::detail::ResolveEntryPoint(row.id), nullptr) << "asked again at the next call";
    }
}

// ---------------------------------------------------------------------------
// Availability checks

struct QueryLog {
    int asked = 0;
    std::vector<std::string> libraries;
};

TEST(AvailabilityCheckTest, AsksOnceAndKeepsTheAnswer) {
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "available" : "missing");
        QueryLog log;
        AvailabilityCheck check("CFNewerFunction", [&](std::string_view function, std::string_view library) {
            ++log.asked;
            EXPECT_EQ(function, "CFNewerFunction");
            log.libraries.emplace_back(library);
            return answer;
        });
        EXPECT_TRUE(check.NeedsCheck());
        EXPECT_FALSE(check.IsAvailableFlag());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(check.IsAvailable(), answer);
        EXPECT_EQ(log.asked, 1);
        EXPECT_EQ(log.libraries, std::vector<std::string>{"Carbon.framework"});
        EXPECT_FALSE(check.NeedsCheck());
    }
}

TEST(AvailabilityCheckTest, AFailedQueryIsAskedAgain) {
    int asked = 0;
    AvailabilityCheck check("CFNewerFunction", [&](std::string_view, std::string_view) -> bool {
        if (++asked == 1) throw std::runtime_error("query failed");
        return true;
    });
    EXPECT_THROW(check.IsAvailable(), std::runtime_error);
    EXPECT_TRUE(check.NeedsCheck());
    EXPECT_TRUE(check.IsAvailable());
    EXPECT_TRUE(check.IsAvailable());
    EXPECT_EQ(asked, 2);
}

TEST_F(ByNameTableTest, DefaultQueryAsksTheLoader) {
    struct Case {
        const char* function;
        bool hidden;
        bool available;
    };
    for (const Case& c : std::vector<Case>{{"CFRetain", false, true}, {"CFRetain", true, false}, {"CFNoSuchFunction", false, false}}) {
        SCOPED_TRACE(std::string(c.function) + (c.hidden ? " hidden" : ""));
        if (c.hidden) ::TVFunctionLoaderHide(c.function);
        AvailabilityCheck check(c.function);
        EXPECT_EQ(check.IsAvailable(), c.available);
        ::TVFunctionLoaderUnhideAll();
    }
}

}  // namespace
