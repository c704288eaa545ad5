/*
 * Looks up function entry points through the platform loader, either by names on each call or
 * through registrations kept for the whole run. Register stores the pair of UTF-8 names with a
 * platform key, or -1 when the names cannot be passed to the platform, and Resolve(Registration)
 * uses that key, falling back to a lookup by name. The test seams share file-scope state: two
 * counters bumped by Resolve and Exists, a one-shot pending failure that the next Exists consumes,
 * and hide and unhide calls passed straight to the platform. One mutex guards the registrations
 * and another guards the pending failure.
 */
#include "cfobjects/framework/FunctionLoader.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include <CoreFoundation/TVFunctionLoader.h>

#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/framework/RuntimeException.h"

namespace fw {

namespace {

// Bumped by both Resolve overloads, and so by both Require overloads; read by ResolveCount and
// zeroed by ResetCounts and ResetTestSeams.
std::atomic<std::int64_t> gResolveCount{0};
std::atomic<std::int64_t> gExistsCount{0};

// A count that a test reads. Counted without a locked instruction, since the
// registered lookup must stay about as cheap as the call it precedes; the
// layer runs on one thread, where nothing is lost.
void Count(std::atomic<std::int64_t>& counter) noexcept {
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The registrations; a deque keeps each where it is while others are added.
std::mutex gRegistrationLock;
std::deque<FunctionLoader::Registration>& Registrations() {
    // Never deleted, so the references that Register returns stay valid even while other static
    // objects are destroyed at exit.
    static auto* registrations = new std::deque<FunctionLoader::Registration>;  // kept for the run
    return *registrations;
}

// Armed by FailNextExistsQuery and thrown once, as a RuntimeException, by the next Exists; an
// empty gFailure means the seam is disarmed.
struct PendingFailure {
    std::string message;
    std::int64_t errorNumber;
};
std::mutex gFailureLock;
std::optional<PendingFailure> gFailure;

// A name as the platform takes it; nothing when it holds a zero byte, which
// would cut it short.
std::optional<std::string> CName(const Text& text) {
    std::string name = text.ToUTF8();
    // For example, "abc\0def" would reach the platform as "abc" and could find the wrong function.
    if (name.find('\0') != std::string::npos) return std::nullopt;
    return name;
}

// The uncounted lookup shared by Resolve and Exists; names holding a zero byte and an empty
// function name give null without asking the platform.
void* Lookup(const Text& functionName, const Text& libraryName) {
    const auto function = CName(functionName);
    const auto library = CName(libraryName);
    if (!function || !library || function->empty()) return nullptr;
    return ::TVFunctionLoaderResolve(library->c_str(), function->c_str());
}

}  // namespace

void* FunctionLoader::Resolve(const Text& functionName, const Text& libraryName) {
    Count(gResolveCount);
    return Lookup(functionName, libraryName);
}

const FunctionLoader::Registration& FunctionLoader::Register(const Text& functionName, const Text& libraryName) {
    const std::string function = functionName.ToUTF8();
    const std::string library = libraryName.ToUTF8();
    std::lock_guard<std::mutex> guard(gRegistrationLock);
    std::deque<Registration>& registrations = Registrations();
    // A linear scan that compares the full UTF-8 bytes, zero bytes included, so the same names
    // always return the first entry and "a\0b" is a different entry from "a".
    for (const Registration& known : registrations) {
        if (known.functionName == function && known.libraryName == library) return known;
    }
    const auto cFunction = CName(functionName);
    const auto cLibrary = CName(libraryName);
    const bool usable = cFunction && cLibrary && !cFunction->empty();
    // A name the platform cannot take is still registered but marked unusable. A negative key,
    // whether set here or returned by the platform, makes Resolve fall back to the lookup by name.
    const CFIndex key = usable ? ::TVFunctionLoaderRegister(cLibrary->c_str(), cFunction->c_str()) : -1;
    registrations.push_back({function, library, key, usable});
    return registrations.back();
}

void* FunctionLoader::Resolve(const Registration& function) noexcept {
    Count(gResolveCount);
    if (function.platformKey >= 0) return ::TVFunctionLoaderResolveRegistered(function.platformKey);
    // No key left: asked by name.
    if (!function.usable) return nullptr;
    // usable guarantees that neither name holds a zero byte and that the function name is not
    // empty, so c_str() passes both names whole.
    return ::TVFunctionLoaderResolve(function.libraryName.c_str(), function.functionName.c_str());
}

void* FunctionLoader::Require(const Registration& function) {
    // The count is bumped inside Resolve, so every Require call counts as a resolve.
    if (void* entry = Resolve(function)) return entry;
    throw FunctionNotFoundException(function.functionName, function.libraryName);
}

void* FunctionLoader::Require(const Text& functionName, const Text& libraryName) {
    if (void* entry = Resolve(functionName, libraryName)) return entry;
    throw FunctionNotFoundException(functionName.ToUTF8(), libraryName.ToUTF8());
}

bool FunctionLoader::Exists(const Text& functionName, const Text& libraryName) {
    // Counted before the failure check, so a call that throws still counts. Lookup is called
    // directly, so ResolveCount is not bumped.
    Count(gExistsCount);
    std::optional<PendingFailure> failure;
    {
        std::lock_guard<std::mutex> guard(gFailureLock);
        // The swap empties gFailure while the lock is held, so the failure fires only once; the
        // throw happens after the lock is released.
        failure.swap(gFailure);
    }
    if (failure) throw RuntimeException(failure->message, failure->errorNumber);
    return Lookup(functionName, libraryName) != nullptr;
}

void FunctionLoader::Hide(const Text& functionName) {
    // A name holding a zero byte is ignored and the platform is not called.
    if (const auto name = CName(functionName)) ::TVFunctionLoaderHide(name->c_str());
}

void FunctionLoader::Unhide(const Text& functionName) {
    if (const auto name = CName(functionName)) ::TVFunctionLoaderUnhide(name->c_str());
}

void FunctionLoader::UnhideAll() { ::TVFunctionLoaderUnhideAll(); }

void FunctionLoader::FailNextExistsQuery(const Text& message, std::int64_t errorNumber) {
    std::lock_guard<std::mutex> guard(gFailureLock);
    // Arming the seam again replaces a failure that has not fired yet.
    gFailure = PendingFailure{message.ToUTF8(), errorNumber};
}

std::int64_t FunctionLoader::ResolveCount() noexcept { return gResolveCount; }
std::int64_t FunctionLoader::ExistsCount() noexcept { return gExistsCount; }

void FunctionLoader::ResetCounts() noexcept {
    gResolveCount = 0;
    gExistsCount = 0;
}

// Registrations are kept; only the hidden names, the pending failure and the counters are reset.
void FunctionLoader::ResetTestSeams() {
    UnhideAll();
    {
        std::lock_guard<std::mutex> guard(gFailureLock);
        gFailure.reset();
    }
    ResetCounts();
}

}  // namespace fw
