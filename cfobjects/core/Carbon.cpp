/*
 * Looks up the Carbon system bundle by its identifier.
 */
#include "cfobjects/core/Carbon.h"

#include "cfobjects/system/CFBundle.h"

namespace Carbon {

std::shared_ptr<CoreFoundation::CFBundle> Bundle() {
    return CoreFoundation::CFBundle::NewCFBundleFromID("com.apple.Carbon");
}

}  // namespace Carbon
