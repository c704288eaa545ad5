/*
 * Raised when a named function is missing from a named library; the message is built from both
 * quoted names, which are then moved into the fields returned by the accessors.
 */
#include "cfobjects/framework/FunctionNotFoundException.h"

#include <utility>

namespace fw {

FunctionNotFoundException::FunctionNotFoundException(std::string functionName, std::string libraryName)
    : RuntimeException("Function \"" + functionName + "\" not found in \"" + libraryName + "\"."),
      mFunctionName(std::move(functionName)),
      mLibraryName(std::move(libraryName)) {}

FunctionNotFoundException::~FunctionNotFoundException() = default;

const char* FunctionNotFoundException::KindName() const noexcept { return "FunctionNotFoundException"; }

}  // namespace fw
