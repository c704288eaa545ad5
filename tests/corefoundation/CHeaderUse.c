/* The public headers used from C: they must compile as C and link. */
#include <Carbon/Carbon.h>
#include <CoreFoundation/TVTestHooks.h>

#include <string.h>

/* 0 when everything works, else the number of the failed step. */
int tvUseFromC(void) {
    /* The UTF-8 text must come out as a string of four characters. Each later step runs only while
       the ones before it passed, and the string is released before any step number is returned. */
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "caf\xc3\xa9", kCFStringEncodingUTF8);
    char latin1[8];
    CFRange range = CFRangeMake(0, 4);
    void* address;
    int failed = 0;
    if (s == NULL) return 1;
    if (CFStringGetLength(s) != range.length) failed = 2;
    else if (!CFStringGetCString(s, latin1, sizeof latin1, kCFStringEncodingISOLatin1)) failed = 3;
    else if (strcmp(latin1, "caf\xe9") != 0) failed = 4;
    else if (CFStringCompare(s, CFSTR("CAF\xc3\x89"), kCFCompareCaseInsensitive) != kCFCompareEqualTo) failed = 5;
    CFRelease(s);
    if (failed) return failed;

    /* The Carbon bundle must give the address of the exported kCFBooleanTrue, and that address
       must hold the constant itself. */
    address = CFBundleGetDataPointerForName(CFBundleGetBundleWithIdentifier(CFSTR("com.apple.Carbon")),
                                            CFSTR("kCFBooleanTrue"));
    if (address == NULL || *(CFBooleanRef*)address != kCFBooleanTrue) return 6;
    if (TVFunctionLoaderResolve("CoreFoundation.framework", "CFRelease") == NULL) return 7;
    /* The object check must accept the constant read through that address, but reject the address
       itself and null. */
    if (!TVCFIsObject(*(CFTypeRef*)address) || TVCFIsObject(address) || TVCFIsObject(NULL)) return 8;
    return 0;
}
