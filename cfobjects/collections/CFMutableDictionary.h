#pragma once

#include "cfobjects/collections/CFDictionary.h"

namespace CoreFoundation {

/// A mutable platform dictionary. It shares CFDictionary's type identifier,
/// so the type check accepts any platform dictionary.
class CFMutableDictionary : public CFDictionary {
public:
    using CFDictionary::CFDictionary;
    using CFDictionary::Constructor;
};

}  // namespace CoreFoundation
