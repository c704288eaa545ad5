// Locales: only the system locale, a constant. Its rules are those of no
// language in particular (ICU's root locale), which is what the functions
// that take a locale apply for it.
#include "Runtime.h"

#include <CoreFoundation/CFLocale.h>

struct __CFLocale {
    tv::CFRuntimeBase base;
};

namespace {

constinit __CFLocale gSystemLocale{tv::constantHeader(tv::kLocaleTypeID)};
TV_RECORD_STATIC_OBJECT(gSystemLocale);

}  // namespace

namespace tv {

std::u16string locales::describe(const CFRuntimeBase*) {
    return u"{system}";
}

}  // namespace tv

extern "C" {

CFTypeID CFLocaleGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kLocaleTypeID;
}

CFLocaleRef CFLocaleGetSystem(void) {
    TV_COUNT_CALL();
    return &gSystemLocale;
}

}  // extern "C"
