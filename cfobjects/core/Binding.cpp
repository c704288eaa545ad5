/*
 * Registers every row of the by-name table with the function loader on the first resolution, then
 * at each call asks the loader to require the entry point of the row whose index is the enum
 * value.
 */
#include "cfobjects/core/Binding.h"

#include <array>
#include <string>

#include "cfobjects/framework/FunctionLoader.h"

namespace CoreFoundation::detail {

namespace {

constexpr std::size_t kRowCount = std::size(kByNameBindings);

using Registrations = std::array<const fw::FunctionLoader::Registration*, kRowCount>;

// Every row registered with the loader, once per run.
Registrations RegisterRows() {
    Registrations registrations{};
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const ByNameBinding& row = kByNameBindings[i];
        // Row i gets registration i: the enum and the table come from the same macro in the same
        // order, so ByName's value is the row's index.
        registrations[i] =
            &fw::FunctionLoader::Register(fw::Text(std::string(row.function)), fw::Text(std::string(row.library)));
    }
    return registrations;
}

}  // namespace

void* ResolveEntryPoint(ByName function) {
    // A function-local static, so the registration runs once, on the first call, and C++ makes
    // that first initialization thread-safe.
    static const Registrations registrations = RegisterRows();
    return fw::FunctionLoader::Require(*registrations[static_cast<std::size_t>(function)]);
}

}  // namespace CoreFoundation::detail
