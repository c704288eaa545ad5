#include "cfobjects/core/Binding.h"

#include <string>

#include "cfobjects/framework/FunctionNotFoundException.h"

namespace CoreFoundation::detail {

void* ResolveEntryPoint(ByName function) {
    const ByNameBinding& row = BindingOf(function);
    const std::string name(row.function);
    const std::string library(row.library);
    if (void* entry = ::TVFunctionLoaderResolve(library.c_str(), name.c_str())) return entry;
    throw fw::FunctionNotFoundException(name, library);
}

}  // namespace CoreFoundation::detail
