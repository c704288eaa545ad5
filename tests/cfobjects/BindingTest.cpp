/*
 * Tests the table of platform functions that are looked up by name, and the availability checks
 * that cache the loader's answer, using a loader that can hide a function by name. An entry point
 * that has been resolved is kept, yet a hide made later must make the next resolve throw
 * FunctionNotFoundException naming the function and its library, and showing the function again
 * must give back the same pointer. AvailabilityCheck asks the loader once and keeps that answer
 * for the run, while a query that throws leaves it to ask again.
 */
#include <CoreFoundation/TVFunctionLoader.h>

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
    // Each row must appear once, belong to one of the two libraries, resolve now, and sit at the
    // position its id gives, since BindingOf finds rows by id.
    for (const auto& row : kByNameBindings) {
        SCOPED_TRACE(std::string(row.function));
        EXPECT_TRUE(seen.insert(row.function).second) << "listed twice";
        EXPECT_TRUE(row.library == "CoreFoundation.framework" || row.library == "Carbon.framework");
        EXPECT_NE(fw::FunctionLoader::Resolve(std::string(row.function), std::string(row.library)), nullptr);
        EXPECT_EQ(CoreFoundation::BindingOf(row.id).function, row.function) << "rows out of order";
    }
}

// A hide made through the framework's loader or directly through the
// platform's C API.
struct HideRoute {
    const char* name;
    void (*hide)(const char*);
    void (*show)(const char*);
};

// Built once on first use; each route is a pair of hide and show calls.
const std::vector<HideRoute>& HideRoutes() {
    static const std::vector<HideRoute> routes = {
        {"framework loader", [](const char* f) { fw::FunctionLoader::Hide(f); },
         [](const char* f) { fw::FunctionLoader::Unhide(f); }},
        {"platform C API", ::TVFunctionLoaderHide, ::TVFunctionLoaderUnhide},
        {"platform C API, all shown at once", ::TVFunctionLoaderHide, [](const char*) { ::TVFunctionLoaderUnhideAll(); }},
    };
    return routes;
}

TEST_F(ByNameTableTest, HiddenFunctionRaisesNotFoundAtTheNextCallThoughItWasResolvedBefore) {
    for (const HideRoute& route : HideRoutes()) {
        for (const auto& row : kByNameBindings) {
            const std::string function(row.function);
            SCOPED_TRACE(function + " through the " + route.name);
            void* const entry = CoreFoundation::detail::ResolveEntryPoint(row.id);
            ASSERT_NE(entry, nullptr);
            // A second resolve gives the same pointer, so the entry point is kept after the first.
            ASSERT_EQ(CoreFoundation::detail::ResolveEntryPoint(row.id), entry) << "resolved and kept";

            route.hide(function.c_str());
            try {
                // The next resolve after a hide must throw although the pointer is kept, so every
                // resolve checks the hides made since.
                CoreFoundation::detail::ResolveEntryPoint(row.id);
                ADD_FAILURE() << "no error";
            } catch (const fw::FunctionNotFoundException& e) {
                EXPECT_EQ(e.FunctionName(), function);
                EXPECT_EQ(e.LibraryName(), row.library);
            }
            route.show(function.c_str());
            // After the show, the entry point is the same pointer that was resolved before the
            // hide.
            EXPECT_EQ(CoreFoundation::detail::ResolveEntryPoint(row.id), entry) << "found again once shown";
        }
    }
}

TEST_F(ByNameTableTest, HidingAnotherNameLeavesAFunctionFound) {
    const void* const retain = CoreFoundation::detail::ResolveEntryPoint(CoreFoundation::ByName::CFRetain);
    // Only CFRelease is hidden; CFRetain, resolved before, still gives the same pointer.
    fw::FunctionLoader::Hide("CFRelease");
    EXPECT_EQ(CoreFoundation::detail::ResolveEntryPoint(CoreFoundation::ByName::CFRetain), retain);
    EXPECT_THROW(CoreFoundation::detail::ResolveEntryPoint(CoreFoundation::ByName::CFRelease),
                 fw::FunctionNotFoundException);
}

TEST_F(ByNameTableTest, WrapperCallsByNameMeetAHideMadeBetweenThem) {
    cftest::OwnedString text("called");
    auto wrapper = CoreFoundation::CFType::New<cftest::StringWrapper>(text.get(), CoreFoundation::HasOwnership(false));
    // This pair resolves both names before the hide, so the failure below comes from the hide and
    // not from a first lookup.
    wrapper->Retain();
    wrapper->Release();
    ::TVFunctionLoaderHide("CFRetain");
    EXPECT_THROW(wrapper->Retain(), fw::FunctionNotFoundException);
    wrapper->Release();  // another name: still found
    // Trace: the count is 2 before the hide, the Retain/Release pair leaves it at 2, the failed
    // Retain changes nothing, and the Release drops it to 1.
    EXPECT_EQ(cftest::RetainCount(text.get()), 1);
    ::TVFunctionLoaderUnhide("CFRetain");
    wrapper->Retain();  // balances the Release above
    EXPECT_EQ(cftest::RetainCount(text.get()), 2);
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
        // The hide is made before the counts are reset, so ExistsCount sees only the check's own
        // queries.
        if (c.hidden) fw::FunctionLoader::Hide(c.function);
        fw::FunctionLoader::ResetCounts();
        AvailabilityCheck check(c.function);
        // A new check has asked nothing yet.
        EXPECT_TRUE(check.NeedsCheck());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(check.IsAvailable(), c.available);
        // Unhiding changes nothing: the answer is kept for the run.
        fw::FunctionLoader::UnhideAll();
        EXPECT_EQ(check.IsAvailable(), c.available);
        // One query for four asks: the first answer, true or false, is kept, including for a
        // function that does not exist.
        EXPECT_EQ(fw::FunctionLoader::ExistsCount(), 1);
        EXPECT_FALSE(check.NeedsCheck());
        EXPECT_EQ(check.IsAvailableFlag(), c.available);
    }
}

TEST_F(AvailabilityCheckTest, AFailedQueryIsAskedAgain) {
    AvailabilityCheck check("CFRetain");
    // The next existence query throws with this message.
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
    // Two queries: the failed one and the one that succeeded; the last ask used the kept answer.
    EXPECT_EQ(fw::FunctionLoader::ExistsCount(), 2);
}

}  // namespace
