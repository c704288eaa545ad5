#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <string>

#include "cfobjects/framework/Text.h"

namespace fw {

/// The framework's function loader: the entry point of a named function in
/// a named system library ("CoreFoundation.framework", "Carbon.framework"),
/// over the platform's loader.
///
/// A lookup by names asks the platform's loader anew. A function that is
/// looked up again and again is registered once (Register) and then looked
/// up through its registration: the platform's loader keeps that resolution
/// until a name is hidden or shown again, so the lookup costs two memory
/// reads and allocates nothing, and a hidden name is still missing from the
/// next lookup on.
///
/// Seams for tests: names can be hidden from the loader (they are then also
/// hidden from the platform's bundle symbol lookup), the next existence query
/// can be made to fail, and the loader counts how often it was asked.
class FunctionLoader {
public:
    /// A function and library registered for repeated lookups; kept for the
    /// run.
    struct Registration {
        std::string functionName;  // UTF-8
        std::string libraryName;   // UTF-8
        CFIndex platformKey;       // the platform loader's key; -1: none
        bool usable;               // false: a name that can never be found
    };

    /// The registration of the two names, made on the first call and the
    /// same one for the same names afterwards. Nothing is looked up yet.
    static const Registration& Register(const Text& functionName, const Text& libraryName);
    /// What Resolve(functionName, libraryName) would give now.
    static void* Resolve(const Registration& function) noexcept;
    /// The entry point; FunctionNotFoundException naming the function and the
    /// library when there is none.
    static void* Require(const Registration& function);

    /// The entry point, or null when the library is unknown, lacks the
    /// function, or the name is hidden.
    static void* Resolve(const Text& functionName, const Text& libraryName);
    /// The entry point; FunctionNotFoundException naming the function and the
    /// library when there is none.
    static void* Require(const Text& functionName, const Text& libraryName);
    /// Whether the library has the function (the availability query).
    /// Raises RuntimeException instead of answering when the failure seam is
    /// armed (once).
    static bool Exists(const Text& functionName, const Text& libraryName);

    /// Hides a function name from the loader until it is unhidden.
    static void Hide(const Text& functionName);
    static void Unhide(const Text& functionName);
    static void UnhideAll();

    /// Makes the next Exists call raise RuntimeException with this message
    /// and error number, then answer normally again.
    static void FailNextExistsQuery(const Text& message = "The function loader could not be asked.",
                                    std::int64_t errorNumber = -1);

    /// How often Resolve (in either form, also through Require) and Exists
    /// were called since the last ResetCounts.
    static std::int64_t ResolveCount() noexcept;
    static std::int64_t ExistsCount() noexcept;
    static void ResetCounts() noexcept;

    /// Unhides every name, disarms the failure seam and resets the counts.
    static void ResetTestSeams();
};

}  // namespace fw
