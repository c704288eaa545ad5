// Loading a folder bundle's executable, after the checks that keep code
// from an unsafe place out of the process (see
// CFBundleLoadExecutableAndReturnError in CFBundle.h).
#pragma once

#include "BundleFolder.h"

#include <string>

namespace tv::bundles {

// Why an executable was not loaded: an error number and a sentence.
struct LoadFailure {
    int code = 0;
    std::string reason;
};

// Loads the folder's executable and answers the dlopen handle, or nullptr
// with `failure` filled in (nothing loaded then). The descriptor the
// executable was loaded through stays open for the rest of the run. The
// caller makes sure one folder is not loaded twice at once. Throws
// std::bad_alloc.
void* loadExecutable(const Folder& folder, LoadFailure& failure);

// Whether the process runs in secure-execution mode (AT_SECURE).
bool secureExecution() noexcept;

}  // namespace tv::bundles
