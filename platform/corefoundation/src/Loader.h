// Symbol lookup by name in the two libraries (and the running program), with
// names that tests can hide.
#pragma once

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

}  // namespace tv::loader
