/*
 * Tests the CFType wrapper base against a platform test double that counts retains, calls and live
 * objects. The tests cover: type checks when a reference is adopted, wrappers that hold no
 * reference, identity ordering versus value equality, and overload rules in subclasses. They also
 * cover construction paths, retain and release accounting, failures when a platform function
 * cannot be resolved by name, destruction through an overridden Destructor, type descriptions,
 * CFRangeMake and the property-list interface. Wrappers are made through CFType::New, or through
 * Allocate followed by a Constructor call. Most tests expect the exact retain count a wrapper
 * leaves on its reference, so every retain taken must be given back exactly once.
 */
#include <concepts>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/core/Binding.h"
#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFBundle.h"

// The older, deprecated forms are exercised on purpose.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using CoreFoundation::HasOwnership;

namespace {

using CoreFoundation::CFBundle;
using CoreFoundation::CFType;
using cftest::CFObjectsTest;
using cftest::OwnedString;
using cftest::RetainCount;
using cftest::StringWrapper;

using WrapperPtr = std::shared_ptr<CFType>;

// ---------------------------------------------------------------------------
// Type check

struct MismatchCase {
    const char* name;
    // Builds the wrapper from the reference and the ownership flag.
    std::function<WrapperPtr(CFTypeRef, bool)> make;
    // Gives the type ID named as expected in the mismatch message. It is zero for the plain CFType
    // row, which is expected to reject the number as well.
    std::function<CFTypeID()> expectedType;
};

class TypeCheckTest : public CFObjectsTest {};

// For every class, whether the reference is owned or borrowed, a number is rejected with a message
// naming both types. Its retain count stays at 1: the wrapper neither retains nor releases a
// reference it rejects, even one it was told it owns.
TEST_F(TypeCheckTest, MismatchNamesBothTypesAndLeavesTheRetainCount) {
    const std::vector<MismatchCase> cases = {
        {"plain CFType", [](CFTypeRef r, bool o) { return CFType::New<CFType>(r, HasOwnership(o)); }, [] { return CFTypeID(0); }},
        {"bundle class", [](CFTypeRef r, bool o) { return CFType::New<CFBundle>(r, HasOwnership(o)); }, [] { return ::CFBundleGetTypeID(); }},
        {"string class, older form",
         [](CFTypeRef r, bool o) {
             auto w = CFType::Allocate<StringWrapper>();
             w->ConstructorPtr(const_cast<void*>(r), HasOwnership(o));
             return w;
         },
         [] { return ::CFStringGetTypeID(); }},
    };
    for (const MismatchCase& c : cases) {
        for (bool owns : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (owns ? ", owned" : ", borrowed"));
            // A reference that no case expects: a number.
            SInt32 value = 7;
            CFNumberRef number = ::CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
            // The message gives the pointer in hex after an "&h" prefix, then the platform name of
            // the actual type, then that of the expected type.
            const std::string expected = "CFTypeRef &h" + cftest::Hex(number) + " has ID " +
                                         cftest::PlatformTypeName(::CFNumberGetTypeID()) + " but " +
                                         cftest::PlatformTypeName(c.expectedType()) + " was expected.";
            try {
                c.make(number, owns);
                ADD_FAILURE() << "no type mismatch";
            } catch (const fw::TypeMismatchException& e) {
                EXPECT_EQ(e.Message(), expected);
            }
            // Even in the owned case the count is still 1, so the test's own release here balances
            // the create.
            EXPECT_EQ(RetainCount(number), 1);
            ::CFRelease(number);
        }
    }
}

// StringWrapper accepts only string references and reports the string type ID. A bundle is
// rejected, and its retain count is unchanged.
TEST_F(TypeCheckTest, ClassHookDecidesWhichReferencesPass) {
    OwnedString text("hello");
    auto wrapper = CFType::New<StringWrapper>(text.get(), HasOwnership(false));
    EXPECT_EQ(wrapper->Handle(), text.get());
    EXPECT_EQ(wrapper->TypeID(), ::CFStringGetTypeID());

    CFBundleRef bundle = cftest::SystemBundle("com.apple.CoreFoundation");
    const CFIndex before = RetainCount(bundle);
    EXPECT_THROW(CFType::New<StringWrapper>(bundle, HasOwnership(false)), fw::TypeMismatchException);
    EXPECT_EQ(RetainCount(bundle), before);
}

// ---------------------------------------------------------------------------
// Wrappers that hold no reference

struct EmptyCase {
    const char* name;
    std::function<WrapperPtr()> make;
};

class EmptyWrapperTest : public CFObjectsTest {};

// Six ways of making a wrapper with no reference must all answer with neutral values. The
// reference and handle are nil, the hash and type ID are 0, and the wrapper compares 0 with and
// equals both nil and another empty wrapper. None of this may call or resolve any platform
// function.
TEST_F(EmptyWrapperTest, AnswersWithoutCallingThePlatform) {
    const std::vector<EmptyCase> cases = {
        {"no-argument construction", [] { return CFType::New<CFType>(); }},
        {"nil reference, owned", [] { return CFType::New<CFType>(CFTypeRef(nullptr), HasOwnership(true)); }},
        {"nil reference, borrowed", [] { return CFType::New<CFType>(CFTypeRef(nullptr), HasOwnership(false)); }},
        {"older form, nil pointer",
         [] {
             auto w = CFType::Allocate<CFType>();
             w->ConstructorPtr(nullptr, HasOwnership(false));
             return w;
         }},
        {"string class, nil reference", [] { return CFType::New<StringWrapper>(CFTypeRef(nullptr), HasOwnership(false)); }},
        {"bundle class, nil reference", [] { return CFType::New<CFBundle>(CFTypeRef(nullptr), HasOwnership(true)); }},
    };
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::TVCFResetCallCounts();
        fw::FunctionLoader::ResetCounts();
        {
            WrapperPtr wrapper = c.make();
            WrapperPtr other = CFType::New<CFType>();
            EXPECT_EQ(wrapper->Handle(), nullptr);
            EXPECT_EQ(wrapper->Operator_Convert(), nullptr);
            EXPECT_EQ(wrapper->Reference(), nullptr);
            EXPECT_FALSE(wrapper->HoldsReference());
            // With no reference, comparing with nil gives 0, where a wrapper holding a reference
            // gives 1.
            EXPECT_EQ(wrapper->Operator_Compare(nullptr), 0);
            EXPECT_EQ(wrapper->Operator_Compare(other), 0);
            EXPECT_TRUE(wrapper->IsNULL());
            EXPECT_EQ(wrapper->Hash(), 0u);
            EXPECT_EQ(wrapper->RefCount(), 0);
            EXPECT_EQ(wrapper->debugRefCount(), 0);
            EXPECT_EQ(wrapper->TypeID(), 0u);
            EXPECT_TRUE(wrapper->Equals(nullptr));
            EXPECT_TRUE(wrapper->Equals(other));
            EXPECT_TRUE(other->Equals(wrapper));
            EXPECT_TRUE(wrapper->VariantValue().IsNil());
            EXPECT_NO_THROW(wrapper->Retain());
            EXPECT_NO_THROW(wrapper->Release());
            EXPECT_NO_THROW(wrapper->Show());
        }
        // Covers every platform function an empty wrapper could reach through the calls above.
        EXPECT_EQ(Calls({"CFRetain", "CFRelease", "CFGetRetainCount", "CFHash", "CFEqual", "CFGetTypeID", "CFShow",
                         "CFCopyTypeIDDescription"}),
                  0);
        EXPECT_EQ(fw::FunctionLoader::ResolveCount(), 0) << "nothing may be resolved by name either";
    }
}

// ---------------------------------------------------------------------------
// Comparison with nil and with other wrappers, and value equality

class ComparisonTest : public CFObjectsTest {};

// Operator_Compare orders by reference, so it is zero only for the same reference. Equals compares
// values, so two distinct strings with the same text are equal but not the same.
TEST_F(ComparisonTest, IdentityComparesReferencesAndEqualityComparesValues) {
    OwnedString first("alpha");
    OwnedString sameText("alpha");
    OwnedString otherText("beta");
    const WrapperPtr a = CFType::New<StringWrapper>(first.get(), HasOwnership(false));
    const WrapperPtr aAgain = CFType::New<StringWrapper>(first.get(), HasOwnership(false));
    const WrapperPtr equalText = CFType::New<StringWrapper>(sameText.get(), HasOwnership(false));
    const WrapperPtr different = CFType::New<StringWrapper>(otherText.get(), HasOwnership(false));
    const WrapperPtr empty = CFType::New<CFType>();

    struct Case {
        const char* name;
        WrapperPtr other;
        bool sameReference;
        bool equals;
    };
    const std::vector<Case> cases = {
        {"nil", nullptr, false, false},
        {"wrapper without reference", empty, false, false},
        {"second wrapper of the same reference", aAgain, true, true},
        {"distinct but equal string", equalText, false, true},
        {"different string", different, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t order = a->Operator_Compare(c.other);
        EXPECT_EQ(order == 0, c.sameReference);
        EXPECT_EQ(a->Equals(c.other), c.equals);
        if (c.other) {
            EXPECT_EQ(c.other->Equals(a), c.equals);
            // The order must be antisymmetric: if a gives 1 against b, then b must give -1 against
            // a.
            EXPECT_EQ(c.other->Operator_Compare(a), -order) << "the order must be antisymmetric";
        }
    }
    // A wrapper holding a reference orders after nil.
    EXPECT_EQ(a->Operator_Compare(nullptr), 1);
    EXPECT_TRUE(a->HoldsReference());
    EXPECT_FALSE(a->IsNULL());
    // Equal values must hash alike, even from distinct references.
    EXPECT_EQ(a->Hash(), equalText->Hash());
}

// ---------------------------------------------------------------------------
// A subclass with comparisons of its own, shaped like the string class:
// compared with a wrapper of its class and with text.

class ComparableString : public StringWrapper {
public:
    using StringWrapper::StringWrapper;
    using CFType::Operator_Compare;

    // These are distinct sentinel results that show which overload ran.
    static constexpr std::int64_t kWithString = 100;
    static constexpr std::int64_t kWithText = 200;

    // In C++ a derived overload hides every base overload of the same name. The using declaration
    // above brings the base's forms back, so Operator_Compare(nullptr) still reaches the base.
    virtual std::int64_t Operator_Compare(const std::shared_ptr<ComparableString>&) const { return kWithString; }
    virtual std::int64_t Operator_Compare(const fw::Text&) const { return kWithText; }
};

// The same overloads without bringing in the base's: nil is then ambiguous.
class ComparableStringWithoutBase : public StringWrapper {
public:
    using StringWrapper::StringWrapper;
    // There is no using declaration here, so the base forms are hidden. Per the comment above,
    // nullptr then fits both overloads and the call does not compile.
    std::int64_t Operator_Compare(const std::shared_ptr<ComparableStringWithoutBase>&) const { return 0; }
    std::int64_t Operator_Compare(const fw::Text&) const { return 0; }
};

// True only when Operator_Compare(nullptr) compiles on a const wrapper and returns std::int64_t.
template <class T>
concept ComparesWithNil = requires(const T& wrapper) {
    { wrapper.Operator_Compare(nullptr) } -> std::same_as<std::int64_t>;
};
static_assert(ComparesWithNil<CFType>);
static_assert(ComparesWithNil<ComparableString>);
static_assert(!ComparesWithNil<ComparableStringWithoutBase>, "the rule above is what makes nil work");

TEST_F(ComparisonTest, NilTestsAnswerAsBeforeInASubclassWithItsOwnComparisons) {
    OwnedString text("compared");
    const auto holding = CFType::New<ComparableString>(text.get(), HasOwnership(false));
    const auto empty = CFType::New<ComparableString>();
    const auto other = CFType::New<ComparableString>(text.get(), HasOwnership(false));
    struct Case {
        const char* name;
        std::shared_ptr<ComparableString> wrapper;
        bool holds;
    };
    for (const Case& c : std::vector<Case>{{"holding a reference", holding, true}, {"holding none", empty, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wrapper->HoldsReference(), c.holds);
        // The nil tests give the base's answers: 1 when a reference is held, 0 when none is.
        EXPECT_EQ(c.wrapper->Operator_Compare(nullptr), c.holds ? 1 : 0);
        EXPECT_EQ(c.wrapper->IsNULL(), !c.holds);
        EXPECT_EQ(c.wrapper->Equals(nullptr), !c.holds);
    }
    // The class's own overloads are still chosen for their arguments.
    EXPECT_EQ(holding->Operator_Compare(other), ComparableString::kWithString);
    EXPECT_EQ(holding->Operator_Compare(fw::Text("compared")), ComparableString::kWithText);
    // A string literal goes to the Text overload, not to the base's nil comparison.
    EXPECT_EQ(holding->Operator_Compare("compared"), ComparableString::kWithText);
    // Passing a base pointer selects the base's identity comparison. other holds the same
    // reference, so the result is 0.
    EXPECT_EQ(holding->Operator_Compare(std::shared_ptr<CFType>(other)), 0) << "the base's identity comparison";
}

// ---------------------------------------------------------------------------
// Construction

// A subclass shaped like the URL class: made from a base wrapper and a text.
class UrlLike : public StringWrapper {
public:
    using StringWrapper::StringWrapper;
    using CFType::Constructor;

    // Records which path built the object. madeFrom starts as "reference", so adoption through the
    // base Constructor leaves it unchanged.
    virtual void Constructor(const std::shared_ptr<UrlLike>& base, const fw::Text& text) {
        madeFrom = base ? "base and text" : "text";
        this->text = text.ToUTF8();
    }

    std::string madeFrom = "reference";
    std::string text;
};

// A text or a literal never reaches the ownership flag of the adopting
// construction; only an explicit flag does.
static_assert(!CoreFoundation::ConstructibleWrapper<CFType, std::nullptr_t, const char (&)[14]>);
// Each of these pairs of a reference with text, a std::string, a bool or an int must fail to
// qualify as a construction. Only an explicit HasOwnership selects adoption.
static_assert(!CoreFoundation::ConstructibleWrapper<CFType, CFTypeRef, const fw::Text&>);
static_assert(!CoreFoundation::ConstructibleWrapper<CFType, CFTypeRef, const std::string&>);
static_assert(!CoreFoundation::ConstructibleWrapper<CFType, CFTypeRef, bool>);
static_assert(!CoreFoundation::ConstructibleWrapper<CFType, CFTypeRef, int>);
// For UrlLike, nullptr followed by a literal qualifies, through its own text Constructor.
static_assert(CoreFoundation::ConstructibleWrapper<UrlLike, std::nullptr_t, const char (&)[14]>);

// Wrappers are made only through Allocate and New: no class has a
// constructor that outside code can call, and no one else can make the key
// that the plain constructor takes.
static_assert(!std::is_default_constructible_v<CFType>);
static_assert(!std::is_default_constructible_v<StringWrapper>);
static_assert(!std::is_default_constructible_v<UrlLike>);
static_assert(!std::is_default_constructible_v<CFBundle>);
static_assert(!std::is_copy_constructible_v<CFBundle>);
static_assert(!std::is_move_constructible_v<StringWrapper>);
// The key cannot be default-built or made from an int, so only code that can build one can call
// the plain constructor.
static_assert(!std::is_default_constructible_v<CFType::AllocationKey>);
static_assert(!std::is_constructible_v<CFType::AllocationKey, int>);

class ConstructionTest : public CFObjectsTest {};

TEST_F(ConstructionTest, TextAfterNilSelectsTheTextConstruction) {
    // A null base selects the text path, recorded as "text".
    const auto fromLiteral = CFType::New<UrlLike>(nullptr, "file:///a.txt");
    EXPECT_EQ(fromLiteral->madeFrom, "text");
    EXPECT_EQ(fromLiteral->text, "file:///a.txt");

    const auto fromText = CFType::New<UrlLike>(fromLiteral, fw::Text("b.txt"));
    EXPECT_EQ(fromText->madeFrom, "base and text");
    EXPECT_EQ(fromText->text, "b.txt");

    OwnedString text("adopted");
    const auto adopted = CFType::New<UrlLike>(text.get(), HasOwnership(false));
    EXPECT_EQ(adopted->madeFrom, "reference");
    EXPECT_EQ(adopted->Handle(), text.get());
}

// ---------------------------------------------------------------------------
// Ownership

class OwnershipTest : public CFObjectsTest {};

// Each borrowing wrapper takes one retain of its own: 1 becomes 2 and then 3. Both are given back
// when the scope ends, leaving 1. RefCount reports the platform count, so it also reads 2.
TEST_F(OwnershipTest, BorrowedReferenceIsRetainedOnceAndGivenBack) {
    OwnedString text("borrowed");
    {
        auto wrapper = CFType::New<StringWrapper>(text.get(), HasOwnership(false));
        EXPECT_EQ(RetainCount(text.get()), 2);
        EXPECT_EQ(wrapper->RefCount(), 2);
        auto second = CFType::New<StringWrapper>(text.get(), HasOwnership(false));
        EXPECT_EQ(RetainCount(text.get()), 3) << "each wrapper owns a retain of its own";
    }
    EXPECT_EQ(RetainCount(text.get()), 1);
}

TEST_F(OwnershipTest, OwnedReferenceIsTakenOverAndFreedWithTheWrapper) {
    OwnedString text("created");
    // handOver passes the OwnedString's retain to the wrapper, which takes no further retain. So
    // the count is 1, and dropping the wrapper frees the string.
    auto wrapper = CFType::New<StringWrapper>(text.handOver(), HasOwnership(true));
    EXPECT_EQ(wrapper->RefCount(), 1);
    EXPECT_EQ(::TVCFLiveObjectCount(::CFStringGetTypeID()), 1);
    wrapper.reset();
    EXPECT_EQ(::TVCFLiveObjectCount(::CFStringGetTypeID()), 0);
}

// Retain adds one to the count and Release removes one: 2, then 3, then 2.
TEST_F(OwnershipTest, RetainThenReleaseChangesNothing) {
    OwnedString text("balanced");
    auto wrapper = CFType::New<StringWrapper>(text.get(), HasOwnership(false));
    wrapper->Retain();
    EXPECT_EQ(wrapper->RefCount(), 3);
    wrapper->Release();
    EXPECT_EQ(wrapper->RefCount(), 2);
    EXPECT_EQ(wrapper->Handle(), text.get()) << "Release keeps the reference";
}

// A second Constructor call releases the earlier reference and retains the new one. Passing the
// same reference again leaves its count at 2, neither 3 nor 1.
TEST_F(OwnershipTest, ConstructingAgainGivesBackTheRetainOnTheEarlierReference) {
    OwnedString first("first");
    OwnedString second("second");
    auto wrapper = CFType::New<StringWrapper>(first.get(), HasOwnership(false));
    wrapper->Constructor(second.get(), HasOwnership(false));
    EXPECT_EQ(RetainCount(first.get()), 1) << "the earlier reference is let go";
    EXPECT_EQ(RetainCount(second.get()), 2);
    wrapper->Constructor(second.get(), HasOwnership(false));
    EXPECT_EQ(RetainCount(second.get()), 2) << "the same reference again keeps one retain";
    wrapper.reset();
    EXPECT_EQ(RetainCount(second.get()), 1);
}

// ---------------------------------------------------------------------------
// Functions resolved by name

class ByNameFailureTest : public CFObjectsTest {};

// Each hidden function makes its operation throw an exception naming that function and its
// library, which differs for CFHash and CFEqual. The retain counts must be unchanged afterwards.
TEST_F(ByNameFailureTest, MissingFunctionIsNamedWithItsLibraryAndNothingChanges) {
    struct Case {
        const char* function;
        const char* library;
        std::function<void(CFType&, const WrapperPtr&)> call;
    };
    const std::vector<Case> cases = {
        {"CFRetain", "CoreFoundation.framework", [](CFType& w, const WrapperPtr&) { w.Retain(); }},
        {"CFRelease", "CoreFoundation.framework", [](CFType& w, const WrapperPtr&) { w.Release(); }},
        {"CFGetRetainCount", "CoreFoundation.framework", [](CFType& w, const WrapperPtr&) { w.RefCount(); }},
        {"CFShow", "CoreFoundation.framework", [](CFType& w, const WrapperPtr&) { w.Show(); }},
        {"CFHash", "Carbon.framework", [](CFType& w, const WrapperPtr&) { w.Hash(); }},
        {"CFEqual", "Carbon.framework", [](CFType& w, const WrapperPtr& o) { w.Equals(o); }},
    };
    OwnedString text("subject");
    auto wrapper = CFType::New<StringWrapper>(text.get(), HasOwnership(false));
    auto other = CFType::New<StringWrapper>(text.get(), HasOwnership(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        fw::FunctionLoader::Hide(c.function);
        try {
            c.call(*wrapper, other);
            ADD_FAILURE() << "no error";
        } catch (const fw::FunctionNotFoundException& e) {
            EXPECT_EQ(e.FunctionName(), c.function);
            EXPECT_EQ(e.LibraryName(), c.library);
        }
        fw::FunctionLoader::Unhide(c.function);
        // The 3 is the OwnedString's own retain plus one for each of the two borrowing wrappers.
        EXPECT_EQ(RetainCount(text.get()), 3);
    }
}

// When CFRetain cannot be resolved, the adoption throws. The failed wrapper never calls CFRelease,
// so the count stays at 1.
TEST_F(ByNameFailureTest, FailedAdoptionNeitherRetainsNorLaterReleases) {
    OwnedString text("not adopted");
    fw::FunctionLoader::Hide("CFRetain");
    try {
        CFType::New<StringWrapper>(text.get(), HasOwnership(false));
        ADD_FAILURE() << "no error";
    } catch (const fw::FunctionNotFoundException& e) {
        EXPECT_EQ(e.FunctionName(), "CFRetain");
        EXPECT_EQ(e.LibraryName(), "CoreFoundation.framework");
    }
    // Everything is unhidden before the counts are read, because RetainCount may itself need
    // platform functions.
    fw::FunctionLoader::UnhideAll();
    EXPECT_EQ(RetainCount(text.get()), 1);
    EXPECT_EQ(::TVCFCallCount("CFRelease"), 0);
}

// Destruction must not throw even when CFRelease is missing. The wrapper's retain then stays
// behind, and the test releases it by hand.
TEST_F(ByNameFailureTest, DestructionMeetingAMissingReleaseDoesNotThrow) {
    OwnedString text("kept");
    auto wrapper = CFType::New<StringWrapper>(text.get(), HasOwnership(false));
    fw::FunctionLoader::Hide("CFRelease");
    EXPECT_NO_THROW(wrapper.reset());
    fw::FunctionLoader::UnhideAll();
    // The wrapper's retain could not be given back.
    EXPECT_EQ(RetainCount(text.get()), 2);
    ::CFRelease(text.get());
}

// ---------------------------------------------------------------------------
// Destruction runs the most derived Destructor

class RecordingWrapper : public StringWrapper {
public:
    using StringWrapper::StringWrapper;
    // Counts each call and can throw before reaching the base Destructor. In that case the base's
    // release never runs.
    void Destructor() override {
        ++*calls;
        if (fail) throw std::runtime_error("failing on purpose");
        CFType::Destructor();
    }
    // Dereferenced in Destructor without a check, so the test must set it before the last holder
    // goes.
    int* calls = nullptr;
    bool fail = false;
};

class DestructionTest : public CFObjectsTest {};

// The overridden Destructor runs once, only when the last shared_ptr holder lets go. An exception
// it throws does not escape reset.
TEST_F(DestructionTest, LastHolderRunsTheOverriddenDestructorOnceAndSwallowsItsErrors) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "succeeding");
        OwnedString text("watched");
        int calls = 0;
        auto wrapper = CFType::New<RecordingWrapper>(text.get(), HasOwnership(false));
        wrapper->calls = &calls;
        wrapper->fail = fail;
        auto secondHolder = wrapper;
        wrapper.reset();
        EXPECT_EQ(calls, 0) << "another holder still uses the wrapper";
        EXPECT_NO_THROW(secondHolder.reset());
        EXPECT_EQ(calls, 1);
        // A failing Destructor gave nothing back.
        EXPECT_EQ(RetainCount(text.get()), fail ? 2 : 1);
        if (fail) ::CFRelease(text.get());
    }
}

// ---------------------------------------------------------------------------
// Type descriptions

class TypeDescriptionTest : public CFObjectsTest {};

// Identifier zero and one the platform does not know give empty text and no CFRelease. A known
// type gives its platform name, and the copied description is released exactly once.
TEST_F(TypeDescriptionTest, KnownUnknownAndZeroIdentifiers) {
    struct Case {
        const char* name;
        std::uint32_t typeID;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"zero", 0, ""},
        {"string type", static_cast<std::uint32_t>(::CFStringGetTypeID()), cftest::PlatformTypeName(::CFStringGetTypeID())},
        {"bundle type", static_cast<std::uint32_t>(::CFBundleGetTypeID()), cftest::PlatformTypeName(::CFBundleGetTypeID())},
        {"unknown to the platform", 0xFFFFFu, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::TVCFResetCallCounts();
        EXPECT_EQ(CFType::TypeDescription(c.typeID).ToUTF8(), c.expected);
        EXPECT_EQ(::TVCFCallCount("CFRelease"), c.expected.empty() ? 0 : 1)
            << "only a description that exists is released";
    }
    // Makes sure the string row really expects a non-empty name, so the release-count rule is
    // tested both ways.
    EXPECT_FALSE(cases[1].expected.empty());
}

// ---------------------------------------------------------------------------
// Ranges

TEST(CFRangeMakeTest, KeepsLocationAndLengthAtFullWidth) {
    struct Case {
        CFIndex location;
        CFIndex length;
    };
    // The values include 5'000'000'000, 1 << 40 and both 64-bit extremes. Both fields must come
    // back unchanged, with no narrowing and no checking.
    for (const Case& c : std::vector<Case>{{3, 4}, {0, 0}, {-1, 0}, {5'000'000'000, 1LL << 40}, {INT64_MAX, INT64_MIN}}) {
        const CFRange range = CoreFoundation::CFRangeMake(c.location, c.length);
        EXPECT_EQ(range.location, c.location);
        EXPECT_EQ(range.length, c.length);
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The property-list interface answers with the wrapper base's operations

class TextList : public CoreFoundation::CFPropertyListOf<cftest::StringWrapper> {
public:
    using CFPropertyListOf::CFPropertyListOf;
    // The hook returns fixed text so the test can see that VariantValue, called through the
    // interface, reaches this override.
    fw::Variant Event_VariantValue() const override { return fw::Variant("from the hook"); }
};

class PropertyListInterfaceTest : public cftest::CFObjectsTest {};

// Through a CFPropertyList reference, Reference and Operator_ConvertPtr give the wrapped handle,
// and VariantValue goes through the hook.
TEST_F(PropertyListInterfaceTest, ForwardsToTheWrapper) {
    cftest::OwnedString text("listed");
    auto wrapper = CoreFoundation::CFType::New<TextList>(text.get(), HasOwnership(false));
    const CoreFoundation::CFPropertyList& list = *wrapper;
    EXPECT_EQ(list.Reference(), text.get());
    EXPECT_EQ(list.Operator_ConvertPtr(), text.get());
    EXPECT_EQ(list.VariantValue().TextValue().ToUTF8(), "from the hook");
    // A wrapper can travel in a variant as an object.
    const fw::Variant asObject(std::static_pointer_cast<CoreFoundation::CFType>(wrapper));
    EXPECT_EQ(asObject.ObjectAs<TextList>(), wrapper);
}

}  // namespace
