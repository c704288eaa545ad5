/*
 * CFLocale.h: locales. Only the system locale exists: the locale-neutral
 * one, whose rules (case mapping among them) are those of no language in
 * particular.
 */
#ifndef TREVALUNE_CF_CFLOCALE_H
#define TREVALUNE_CF_CFLOCALE_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef const struct __CFLocale* CFLocaleRef;

CF_EXPORT CFTypeID CFLocaleGetTypeID(void);
/* The system locale: a constant, never freed; retaining and releasing it is
 * harmless. */
CF_EXPORT CFLocaleRef CFLocaleGetSystem(void);

CF_EXTERN_C_END

#endif
