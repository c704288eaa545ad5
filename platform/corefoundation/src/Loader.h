// Symbol lookup by name in the two libraries (and the running program), with
// names that tests can hide.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <optional>

namespace tv::loader {

enum class Library { CoreFoundation, Carbon, MainProgram };

// What kind of symbol a lookup accepts.
enum class Kind { Any, Data, Function };

// The library of "CoreFoundation.framework" or "Carbon.framework".
std::optional<Library> libraryNamed(const char* name) noexcept;

// The address of an exported symbol of the library itself (never one of the
// libraries it uses), or nullptr when it has none of that name and kind or
// the name is hidden.
void* resolve(Library library, const char* name, Kind kind) noexcept;

// The address of an exported symbol of the library loaded with `handle`
// (a dlopen handle), found in that library itself and never in one it uses;
// nullptr when it has none of that name and kind. Names hidden from the
// loader are not consulted.
void* resolveInLoaded(void* handle, const char* name, Kind kind) noexcept;

// The key of a library and symbol name registered for repeated lookups (the
// same key for the same pair), or -1 for a missing name or when no key is
// left. An unknown library name gets a key whose lookups find nothing.
CFIndex registerName(const char* libraryName, const char* name) noexcept;

// As resolve(…, Kind::Any) for a registered key; the resolution is kept and
// reused until a name is hidden or shown again. nullptr for an unknown key.
void* resolveRegistered(CFIndex key) noexcept;

}  // namespace tv::loader
