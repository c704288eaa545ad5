#pragma once

#include <string>

#include "cfobjects/framework/RuntimeException.h"

namespace fw {

/// A function looked up by name was not found in the named library. The
/// message names both: Function "<function>" not found in "<library>".
class FunctionNotFoundException : public RuntimeException {
public:
    FunctionNotFoundException(std::string functionName, std::string libraryName);
    ~FunctionNotFoundException() override;

    const std::string& FunctionName() const noexcept { return mFunctionName; }
    const std::string& LibraryName() const noexcept { return mLibraryName; }

protected:
    const char* KindName() const noexcept override;

private:
    std::string mFunctionName;
    std::string mLibraryName;
};

}  // namespace fw
