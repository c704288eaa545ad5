// Dictionaries: the type identifier. The dictionary functions come later.
#include "Runtime.h"

#include <CoreFoundation/CFDictionary.h>

extern "C" {

CFTypeID CFDictionaryGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kDictionaryTypeID;
}

}  // extern "C"
