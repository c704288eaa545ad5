// Shared helpers of the Core Foundation substitute's tests.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TVTestHooks.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

struct CFReleaser {
    void operator()(CFTypeRef cf) const noexcept {
        if (cf) CFRelease(cf);
    }
};

// Owns one retain of a Create/Copy result.
template <class Ref>
using CFOwned = std::unique_ptr<std::remove_pointer_t<Ref>, CFReleaser>;

inline CFOwned<CFStringRef> makeString(const std::string& utf8) {
    return CFOwned<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                                        static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8,
                                                        false));
}

inline CFOwned<CFStringRef> makeString(CFStringEncoding encoding, const std::vector<UInt8>& bytes,
                                       bool external = false) {
    return CFOwned<CFStringRef>(
        CFStringCreateWithBytes(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()), encoding, external));
}

// The whole string converted to an encoding ("<failed>" when it cannot be).
inline std::string bytesOf(CFStringRef s, CFStringEncoding encoding, bool external = false) {
    const CFRange all = CFRangeMake(0, CFStringGetLength(s));
    CFIndex used = 0;
    if (CFStringGetBytes(s, all, encoding, 0, external, nullptr, 0, &used) != all.length) return "<failed>";
    std::string bytes(static_cast<size_t>(used), '\0');
    CFStringGetBytes(s, all, encoding, 0, external, reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    return bytes;
}

inline std::string utf8Of(CFStringRef s) {
    return bytesOf(s, kCFStringEncodingUTF8);
}

inline std::string bytesText(const std::vector<UInt8>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The objects that live as long as the process, each with its name: the
// exported constants, constant strings, the system bundles and what they
// hold.
inline std::vector<std::pair<const char*, CFTypeRef>> lastingObjects() {
    CFBundleRef carbon = CFBundleGetBundleWithIdentifier(CFSTR("com.apple.Carbon"));
    return {
        {"kCFBooleanTrue", kCFBooleanTrue},
        {"kCFBooleanFalse", kCFBooleanFalse},
        {"kCFNull", kCFNull},
        {"kCFNumberNaN", kCFNumberNaN},
        {"kCFNumberPositiveInfinity", kCFNumberPositiveInfinity},
        {"kCFNumberNegativeInfinity", kCFNumberNegativeInfinity},
        {"kCFAllocatorSystemDefault", kCFAllocatorSystemDefault},
        {"kCFAllocatorMalloc", kCFAllocatorMalloc},
        {"kCFAllocatorNull", kCFAllocatorNull},
        {"CFAllocatorGetDefault", CFAllocatorGetDefault()},
        {"kCFStreamPropertyDataWritten", kCFStreamPropertyDataWritten},
        {"kCFURLNameKey", kCFURLNameKey},
        {"kCFURLVolumeURLKey", kCFURLVolumeURLKey},
        {"CFSTR", CFSTR("a constant string")},
        {"CFSTR of the empty text", CFSTR("")},
        {"the main bundle", CFBundleGetMainBundle()},
        {"the Core Foundation bundle", CFBundleGetBundleWithIdentifier(CFSTR("com.apple.CoreFoundation"))},
        {"the Carbon bundle", carbon},
        {"a bundle's identifier", carbon ? CFBundleGetIdentifier(carbon) : nullptr},
    };
}

// The parts of collection callbacks that count what a collection asks of
// them. The values are plain pointers to ints, equal by the int and hashed
// by the int modulo 3 (so that keys collide).
struct CountingCallBacks {
    static inline int retains = 0;
    static inline int releases = 0;
    static const void* retain(CFAllocatorRef, const void* value) {
        ++retains;
        return value;
    }
    static void release(CFAllocatorRef, const void*) { ++releases; }
    static Boolean equal(const void* a, const void* b) {
        return *static_cast<const int*>(a) == *static_cast<const int*>(b);
    }
    static CFHashCode hash(const void* value) { return static_cast<CFHashCode>(*static_cast<const int*>(value) % 3); }
    static void reset() { retains = releases = 0; }
};

// Every test checks that it leaves no platform object behind and clears the
// names it hid from the loader.
class CFTest : public ::testing::Test {
protected:
    void SetUp() override { liveAtStart_ = TVCFLiveObjectCount(0); }
    void TearDown() override {
        TVFunctionLoaderUnhideAll();
        EXPECT_EQ(TVCFLiveObjectCount(0), liveAtStart_) << "platform objects were left behind";
    }

private:
    CFIndex liveAtStart_ = 0;
};
