#include "cfobjects/collections/CFDictionary.h"

#include "cfobjects/core/ClassCache.h"

namespace CoreFoundation {

std::uint64_t CFDictionary::Event_ClassID() const {
    return ClassID();
}

std::uint64_t CFDictionary::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFDictionaryGetTypeID(); });
}

}  // namespace CoreFoundation
