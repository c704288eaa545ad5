/*
 * Tests the mutable byte-buffer wrapper's append, delete and replace edits, using one table of
 * cases that all start from the bytes "abc". The Edits test gives each case a fresh buffer and
 * checks the resulting bytes and length. For rows marked as stopped before the platform, it also
 * checks that the three counted platform edit functions were not called. The same table is then
 * replayed on a mutable wrapper around immutable data and on a wrapper with no reference; the
 * first must keep its bytes and the second must call nothing. The last tests cover building an
 * empty buffer and show that copies made in either direction do not share storage.
 */
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/values/CFMutableData.h"

namespace {

using CoreFoundation::CFData;
using CoreFoundation::CFMutableData;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::BufferOf;
using cftest::BytesOf;
using cftest::CFObjectsTest;

// Makes a new mutable buffer and appends the string's bytes so the tests start from known content.
// The size is cast to the signed 64-bit count that Append takes.
std::shared_ptr<CFMutableData> MutableOf(const std::string& bytes) {
    auto data = CFType::New<CFMutableData>();
    data->Append(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return data;
}

// Used as a length or start so that start plus length goes past the signed 64-bit range, as in
// Delete(1, kHuge). The rows that use it expect the edit to be refused with no platform edit call.
constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

// One table row: the edit to run, the bytes expected after running it on "abc", and whether the
// edit is expected to reach the platform.
struct EditCase {
    const char* name;
    std::function<void(CFMutableData&)> edit;
    std::string expected;  // from "abc"
    // Only rows set to false are checked against the call counters. Rows left true are checked for
    // their bytes alone, with no count check.
    bool reachesPlatform = true;
};

// Ranges are (start, length) over the three bytes. Delete(3, 0) at the very end is accepted, but
// Delete(4, 0) and Delete(2, 2) both run past byte 2 and are refused. A nil address turns Replace
// into a deletion that ignores the count: Replace(0, 2, nullptr, 5) removes "ab" and leaves "c".
std::vector<EditCase> EditCases() {
    return {
        {"append bytes", [](CFMutableData& d) { d.Append("de", 2); }, "abcde"},
        {"append zero bytes", [](CFMutableData& d) { d.Append("de", 0); }, "abc"},
        {"append from nil", [](CFMutableData& d) { d.Append(nullptr, 2); }, "abc", false},
        {"append a negative count", [](CFMutableData& d) { d.Append("de", -1); }, "abc", false},
        {"append text", [](CFMutableData& d) { d.Append(fw::Text("abc")); }, "abcabc"},
        {"append UTF-8 text", [](CFMutableData& d) { d.Append(fw::Text("é€")); }, "abc\xc3\xa9\xe2\x82\xac"},
        {"append Latin-1 text as stored",
         [](CFMutableData& d) { d.Append(fw::Text::FromBytes("\xe9", fw::TextEncoding::ISOLatin1())); },
         "abc\xe9"},
        {"append empty text", [](CFMutableData& d) { d.Append(fw::Text()); }, "abc", false},
        {"delete the middle", [](CFMutableData& d) { d.Delete(1, 1); }, "ac"},
        {"delete all", [](CFMutableData& d) { d.Delete(0, 3); }, ""},
        {"delete nothing", [](CFMutableData& d) { d.Delete(1, 0); }, "abc"},
        {"delete nothing at the end", [](CFMutableData& d) { d.Delete(3, 0); }, "abc"},
        {"delete past the end", [](CFMutableData& d) { d.Delete(2, 2); }, "abc", false},
        {"delete after the end", [](CFMutableData& d) { d.Delete(4, 0); }, "abc", false},
        {"delete before the start", [](CFMutableData& d) { d.Delete(-1, 1); }, "abc", false},
        {"delete a negative length", [](CFMutableData& d) { d.Delete(1, -1); }, "abc", false},
        {"delete with an overflowing end", [](CFMutableData& d) { d.Delete(1, kHuge); }, "abc", false},
        {"replace growing", [](CFMutableData& d) { d.Replace(0, 1, "XY", 2); }, "XYbc"},
        {"replace shrinking", [](CFMutableData& d) { d.Replace(0, 2, "X", 1); }, "Xc"},
        {"replace by zero bytes", [](CFMutableData& d) { d.Replace(1, 1, "X", 0); }, "ac"},
        {"replace nothing (an insertion)", [](CFMutableData& d) { d.Replace(3, 0, "XY", 2); }, "abcXY"},
        {"replace with a nil address deletes", [](CFMutableData& d) { d.Replace(0, 2, nullptr, 5); }, "c"},
        {"replace with a nil address past the end", [](CFMutableData& d) { d.Replace(2, 2, nullptr, 0); }, "abc",
         false},
        {"replace a negative count", [](CFMutableData& d) { d.Replace(0, 1, "X", -1); }, "abc", false},
        {"replace past the end", [](CFMutableData& d) { d.Replace(2, 2, "X", 1); }, "abc", false},
        {"replace before the start", [](CFMutableData& d) { d.Replace(-1, 1, "X", 1); }, "abc", false},
        {"replace a negative length", [](CFMutableData& d) { d.Replace(1, -1, "X", 1); }, "abc", false},
        {"replace with an overflowing end", [](CFMutableData& d) { d.Replace(kHuge, kHuge, "X", 1); }, "abc",
         false},
    };
}

class CFMutableDataTest : public CFObjectsTest {
protected:
    // Sums the recorded calls to the three platform edit functions since the counters were last
    // reset.
    static std::int64_t EditCalls() {
        return Calls({"CFDataAppendBytes", "CFDataDeleteBytes", "CFDataReplaceBytes"});
    }
};

TEST_F(CFMutableDataTest, Edits) {
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        // A fresh buffer for each row keeps one edit from affecting the next row's expected bytes.
        auto data = MutableOf("abc");
        ::TVCFResetCallCounts();
        // The counters were reset after MutableOf, so its own Append is not counted; only calls
        // made by this edit are.
        c.edit(*data);
        EXPECT_EQ(BytesOf(data), c.expected);
        // Checks that the reported length agrees with the bytes read back, for example 5 after
        // "append bytes".
        EXPECT_EQ(data->Length(), static_cast<std::int64_t>(c.expected.size()));
        if (!c.reachesPlatform) {
            EXPECT_EQ(EditCalls(), 0) << "refused before the platform";
        }
    }
}

TEST_F(CFMutableDataTest, ImmutableDataHeldAsMutableIsLeftAsItWas) {
    auto immutable = CFType::New<CFData>(BufferOf("abc"));
    // The mutable wrapper shares the immutable object's handle without ownership, so both wrappers
    // refer to the same unchanged data.
    auto held = CFType::New<CFMutableData>(immutable->Handle(), HasOwnership(false));
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        // The edits run one after another on the same wrapper, so each check also covers all
        // earlier edits in the table.
        c.edit(*held);
        EXPECT_EQ(BytesOf(held), "abc");
    }
    EXPECT_EQ(BytesOf(immutable), "abc");
}

TEST_F(CFMutableDataTest, AWrapperWithoutAReferenceEditsNothing) {
    // Allocate gives a wrapper with no reference; no edit may give it one.
    auto none = CFType::Allocate<CFMutableData>();
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        c.edit(*none);
        EXPECT_FALSE(none->HoldsReference());
    }
    EXPECT_EQ(EditCalls(), 0);
    // The length query is not made either, so range checks on an empty wrapper do not consult the
    // platform.
    EXPECT_EQ(Calls({"CFDataGetLength"}), 0);
}

TEST_F(CFMutableDataTest, ConstructionEmptyOrFromNoData) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<CFMutableData>()> make;
    };
    // All three constructions are expected to yield an empty, editable buffer. Even a missing or
    // empty source does not leave the wrapper without a reference.
    const std::vector<Case> cases = {
        {"no arguments", [] { return CFType::New<CFMutableData>(); }},
        {"nil source", [] { return CFType::New<CFMutableData>(std::shared_ptr<CFData>()); }},
        {"source without a reference",
         [] { return CFType::New<CFMutableData>(CFType::New<CFData>(std::shared_ptr<fw::ByteBuffer>())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::TVCFResetCallCounts();
        auto data = c.make();
        // A result of 1 against nil means the wrapper holds a reference, even though it has no
        // bytes.
        EXPECT_EQ(data->Operator_Compare(nullptr), 1);
        EXPECT_EQ(data->Length(), 0);
        // No copy is made from the absent source; a new empty buffer is created instead.
        EXPECT_EQ(Calls({"CFDataCreateMutableCopy"}), 0);
        // A null refusal means the handle is accepted for editing, which the Append below then
        // uses.
        EXPECT_EQ(::TVCFEditRefusal(data->Handle()), nullptr) << "mutable";
        data->Append("x", 1);
        EXPECT_EQ(BytesOf(data), "x");
    }
}

TEST_F(CFMutableDataTest, CopiesAreIndependentBothWays) {
    auto immutable = CFType::New<CFData>(BufferOf("abc"));
    // Passing the immutable wrapper makes a mutable copy, so appending to the copy leaves the
    // source at three bytes.
    auto fromImmutable = CFType::New<CFMutableData>(immutable);
    fromImmutable->Append("d", 1);
    EXPECT_EQ(BytesOf(fromImmutable), "abcd");
    EXPECT_EQ(BytesOf(immutable), "abc");
    EXPECT_EQ(immutable->Length(), 3);

    auto original = MutableOf("xyz");
    // The mutable original is passed as a CFData pointer, which selects the copying constructor
    // and gives a distinct handle.
    auto copy = CFType::New<CFMutableData>(std::shared_ptr<CFData>(original));
    EXPECT_NE(copy->Handle(), original->Handle());
    // After the copy, the two edits go their separate ways: "xyz" becomes "yz" in the original and
    // "xyz!" in the copy.
    original->Delete(0, 1);
    copy->Append("!", 1);
    EXPECT_EQ(BytesOf(original), "yz");
    EXPECT_EQ(BytesOf(copy), "xyz!");
}

}  // namespace
