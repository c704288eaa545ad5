#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TVTestHooks.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cfobjects/core/CFType.h"
#include "cfobjects/core/ClassLevelState.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/FunctionLoader.h"
#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/values/CFData.h"

namespace cftest {

/// Every test starts with nothing hidden from the loader, every counter at
/// zero and every class-level cache and availability answer in its first
/// state, and must leave no platform object alive.
class CFObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::FunctionLoader::ResetTestSeams();
        CoreFoundation::ClassLevelState::ResetAllForTests();
        mLiveAtStart = ::TVCFLiveObjectCount(0);
        EXPECT_EQ(mLiveAtStart, 0) << "platform objects alive before the test";
        ::TVCFResetCallCounts();
    }
    void TearDown() override {
        fw::FunctionLoader::ResetTestSeams();
        CoreFoundation::ClassLevelState::ResetAllForTests();
        EXPECT_EQ(::TVCFLiveObjectCount(0), mLiveAtStart) << "platform objects left alive by the test";
    }

    /// The sum of the call counters of the named platform functions.
    static std::int64_t Calls(std::initializer_list<const char*> functions) {
        std::int64_t total = 0;
        for (const char* f : functions) total += ::TVCFCallCount(f);
        return total;
    }

private:
    CFIndex mLiveAtStart = 0;
};

/// A platform string the test owns (Create rule), released at scope end
/// unless handed over.
class OwnedString {
public:
    explicit OwnedString(const char* utf8)
        : mRef(::CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8)) {}
    ~OwnedString() {
        if (mRef) ::CFRelease(mRef);
    }
    OwnedString(const OwnedString&) = delete;
    OwnedString& operator=(const OwnedString&) = delete;

    CFStringRef get() const { return mRef; }
    CFStringRef handOver() {
        CFStringRef ref = mRef;
        mRef = nullptr;
        return ref;
    }

private:
    CFStringRef mRef;
};

/// A platform number the test owns.
class OwnedNumber {
public:
    explicit OwnedNumber(SInt32 value) : mRef(::CFNumberCreate(nullptr, kCFNumberSInt32Type, &value)) {}
    ~OwnedNumber() { ::CFRelease(mRef); }
    OwnedNumber(const OwnedNumber&) = delete;
    OwnedNumber& operator=(const OwnedNumber&) = delete;
    CFNumberRef get() const { return mRef; }

private:
    CFNumberRef mRef;
};

/// A new byte buffer holding the bytes.
inline std::shared_ptr<fw::ByteBuffer> BufferOf(const std::string& bytes) {
    return fw::ByteBuffer::FromText(fw::Text::FromBytes(bytes));
}

/// The bytes a buffer holds; "<nil>" for nil.
inline std::string BytesOf(const std::shared_ptr<fw::ByteBuffer>& buffer) {
    if (!buffer) return "<nil>";
    return std::string(reinterpret_cast<const char*>(buffer->Data()), static_cast<std::size_t>(buffer->Size()));
}

/// The bytes a data object hands out; "<nil>" for nil.
inline std::string BytesOf(const std::shared_ptr<CoreFoundation::CFData>& data) {
    return data ? BytesOf(data->Data()) : "<nil>";
}

inline CFIndex RetainCount(CFTypeRef ref) {
    return ::CFGetRetainCount(ref);
}

/// The UTF-8 bytes of a platform string, read with linked calls.
inline std::string Utf8(CFStringRef string) {
    char buffer[256] = {};
    if (!string || !::CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8)) return {};
    return buffer;
}

/// The platform's name of a type identifier.
inline std::string PlatformTypeName(CFTypeID typeID) {
    CFStringRef name = ::CFCopyTypeIDDescription(typeID);
    std::string text = Utf8(name);
    if (name) ::CFRelease(name);
    return text;
}

inline std::string Hex(const void* address) {
    std::ostringstream out;
    out << std::hex << std::uppercase << reinterpret_cast<std::uintptr_t>(address);
    return out.str();
}

/// The system bundle with that identifier (borrowed; never freed).
inline CFBundleRef SystemBundle(const char* identifier) {
    return ::CFBundleGetBundleWithIdentifier(::__CFStringMakeConstantString(identifier));
}

/// A wrapper class that stands for platform strings through the ClassID
/// hook, as the value classes do.
class StringWrapper : public CoreFoundation::CFType {
public:
    using CFType::CFType;
    std::uint64_t Event_ClassID() const override { return ::CFStringGetTypeID(); }
};

/// A new wrapper over a new platform string, owning it.
inline std::shared_ptr<CoreFoundation::CFType> WrappedString(const char* utf8) {
    return CoreFoundation::CFType::New<StringWrapper>(
        ::CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8), CoreFoundation::HasOwnership(true));
}

/// A new wrapper over a new platform number, owning it.
inline std::shared_ptr<CoreFoundation::CFType> WrappedNumber(SInt32 value) {
    return CoreFoundation::CFType::NewObject(::CFNumberCreate(nullptr, kCFNumberSInt32Type, &value),
                                             CoreFoundation::HasOwnership(true), 0);
}

using WrapperList = std::shared_ptr<std::vector<std::shared_ptr<CoreFoundation::CFType>>>;

/// A list of wrappers, as the array constructor takes it.
inline WrapperList ListOf(std::initializer_list<std::shared_ptr<CoreFoundation::CFType>> wrappers) {
    return std::make_shared<std::vector<std::shared_ptr<CoreFoundation::CFType>>>(wrappers);
}

/// One operation that calls a function bound by name.
struct ByNameCall {
    const char* function;
    const char* library;
    std::function<void()> call;
};

/// Each call, with its function hidden from the loader, raises the
/// function-not-found error naming that function and library.
inline void ExpectEachRaisesFunctionNotFound(const std::vector<ByNameCall>& calls) {
    for (const ByNameCall& c : calls) {
        SCOPED_TRACE(c.function);
        fw::FunctionLoader::Hide(c.function);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const fw::FunctionNotFoundException& e) {
            EXPECT_EQ(e.FunctionName(), c.function);
            EXPECT_EQ(e.LibraryName(), c.library);
        }
        fw::FunctionLoader::Unhide(c.function);
    }
}

}  // namespace cftest
