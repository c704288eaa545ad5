// The Carbon umbrella library. It defines nothing of its own: it depends on
// libCoreFoundation, so every function and constant of Core Foundation is
// reached through it, by the linker as well as by dlsym on its handle.
#include <CoreFoundation/CoreFoundation.h>

namespace {

// Keeps the dependency even when a linker drops unused libraries.
[[maybe_unused]] __attribute__((used)) auto* const kCoreFoundationDependency = &CFRetain;

}  // namespace
