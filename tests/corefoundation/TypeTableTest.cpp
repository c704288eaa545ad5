// The table of object types: one row per identifier, in identifier order,
// checked when the library is compiled; identifiers kept for types still to
// come are unknown until their rows are filled.
#include "Runtime.h"
#include "TypeTable.h"

#include "CFTestSupport.h"

#include <array>
#include <utility>

namespace {

using TypeTableTest = CFTest;

template <size_t N>
struct Rows {
    tv::TypeClass rows[N];
};

template <size_t N>
constexpr Rows<N> rowsInOrder() {
    Rows<N> table{};
    for (size_t i = 0; i < N; ++i) table.rows[i] = tv::reserved(i);
    return table;
}

template <size_t N>
constexpr Rows<N> withRowsSwapped(Rows<N> table, size_t a, size_t b) {
    std::swap(table.rows[a], table.rows[b]);
    return table;
}

template <size_t N>
constexpr bool agrees(const Rows<N>& table) {
    return tv::typeTableAgrees(table.rows);
}

// The check that the library's own table passes at compile time rejects a
// table with a row out of place, one missing or one too many.
static_assert(agrees(rowsInOrder<tv::kTypeIDCount>()));
static_assert(!agrees(withRowsSwapped(rowsInOrder<tv::kTypeIDCount>(), tv::kStringTypeID, tv::kNumberTypeID)));
static_assert(!agrees(withRowsSwapped(rowsInOrder<tv::kTypeIDCount>(), 0, tv::kTypeIDCount - 1)));
static_assert(!agrees(rowsInOrder<tv::kTypeIDCount - 1>()));
static_assert(!agrees(rowsInOrder<tv::kTypeIDCount + 1>()));

// The names in the library's table, read when the test is compiled (the
// table's functions live inside the library).
constexpr auto kNames = [] {
    std::array<const char*, tv::kTypeIDCount> names{};
    for (size_t i = 0; i < names.size(); ++i) names[i] = tv::kTypeTable[i].name;
    return names;
}();

TEST_F(TypeTableTest, OnlyIdentifiersWithAFilledRowAreTypesInUse) {
    for (CFTypeID id = 0; id < tv::kTypeIDCount + 3; ++id) {
        SCOPED_TRACE(id);
        const bool filled = id < tv::kTypeIDCount && kNames[id] != nullptr;
        CFOwned<CFStringRef> description(CFCopyTypeIDDescription(id));
        EXPECT_EQ(description != nullptr, filled);
        if (filled) {
            EXPECT_EQ(utf8Of(description.get()), kNames[id]);
        } else {
            EXPECT_EQ(TVCFLiveObjectCount(id), 0);
        }
    }
}

TEST_F(TypeTableTest, AnObjectClaimingAnIdentifierNotInUseIsNotAnObject) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A reserved identifier when one is left, else the first beyond the table.
    CFTypeID unused = 0;
    while (unused < tv::kTypeIDCount && kNames[unused] != nullptr) ++unused;
    // The header of a constant, but of a type not in use.
    static const tv::CFRuntimeBase lookAlike = tv::constantHeader(unused);
    EXPECT_DEATH(CFGetTypeID(&lookAlike), "CFGetTypeID called with .* not a live object");
}

}  // namespace
