#include "cfobjects/core/Binding.h"

#include <string>

#include "cfobjects/framework/FunctionLoader.h"

namespace CoreFoundation::detail {

void* ResolveEntryPoint(ByName function) {
    const ByNameBinding& row = BindingOf(function);
    return fw::FunctionLoader::Require(fw::Text(std::string(row.function)), fw::Text(std::string(row.library)));
}

}  // namespace CoreFoundation::detail
