#pragma once

// Module Carbon.

#include <memory>

namespace CoreFoundation {
class CFBundle;
}

namespace Carbon {

/// A new wrapper of the system bundle "com.apple.Carbon" at every call; nil
/// when the platform knows no such bundle.
std::shared_ptr<CoreFoundation::CFBundle> Bundle();

}  // namespace Carbon
