/*
 * CFStringEncodingExt.h: encodings beyond the built-in ones. Which of them
 * can be converted depends on the conversion tables present at run time;
 * ask CFStringIsEncodingAvailable.
 */
#ifndef TREVALUNE_CF_CFSTRINGENCODINGEXT_H
#define TREVALUNE_CF_CFSTRINGENCODINGEXT_H

#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

enum {
    /* Mac script encodings take small values below 0x100, next to kCFStringEncodingMacRoman (0) in
       CFString.h. Like every value here, each is a CFStringEncoding (UInt32) number passed to the
       creation and conversion functions of CFString.h. */
    kCFStringEncodingMacJapanese = 1,
    kCFStringEncodingMacChineseTrad = 2,
    kCFStringEncodingMacKorean = 3,
    kCFStringEncodingMacArabic = 4,
    kCFStringEncodingMacHebrew = 5,
    kCFStringEncodingMacGreek = 6,
    kCFStringEncodingMacCyrillic = 7,
    kCFStringEncodingMacChineseSimp = 25,
    kCFStringEncodingMacCentralEurRoman = 29,
    kCFStringEncodingMacTurkish = 35,
    kCFStringEncodingMacCroatian = 36,
    kCFStringEncodingMacIcelandic = 37,
    kCFStringEncodingMacRomanian = 38,
    kCFStringEncodingMacUkrainian = 0x98,

    /* The ISO 8859 family shares the high byte 0x02 with kCFStringEncodingISOLatin1 (0x0201) in
       CFString.h, so an added member must avoid every 0x02xx value already used in either header. */
    kCFStringEncodingISOLatin2 = 0x0202,
    kCFStringEncodingISOLatin3 = 0x0203,
    kCFStringEncodingISOLatin4 = 0x0204,
    kCFStringEncodingISOLatinCyrillic = 0x0205,
    kCFStringEncodingISOLatinArabic = 0x0206,
    kCFStringEncodingISOLatinGreek = 0x0207,
    kCFStringEncodingISOLatinHebrew = 0x0208,
    kCFStringEncodingISOLatin5 = 0x0209,
    kCFStringEncodingISOLatin6 = 0x020A,
    kCFStringEncodingISOLatinThai = 0x020B,
    kCFStringEncodingISOLatin7 = 0x020D,
    kCFStringEncodingISOLatin8 = 0x020E,
    kCFStringEncodingISOLatin9 = 0x020F,
    kCFStringEncodingISOLatin10 = 0x0210,

    /* DOS code pages share the high byte 0x04, counting up from 0x0400. */
    kCFStringEncodingDOSLatinUS = 0x0400,
    kCFStringEncodingDOSGreek = 0x0405,
    kCFStringEncodingDOSBalticRim = 0x0406,
    kCFStringEncodingDOSLatin1 = 0x0410,
    kCFStringEncodingDOSLatin2 = 0x0412,
    kCFStringEncodingDOSCyrillic = 0x0413,
    kCFStringEncodingDOSTurkish = 0x0414,
    kCFStringEncodingDOSRussian = 0x041B,
    kCFStringEncodingDOSThai = 0x041D,
    kCFStringEncodingDOSJapanese = 0x0420,
    kCFStringEncodingDOSChineseSimplif = 0x0421,
    kCFStringEncodingDOSKorean = 0x0422,
    kCFStringEncodingDOSChineseTrad = 0x0423,

    /* Windows code pages continue upward from kCFStringEncodingWindowsLatin1 (0x0500) in
       CFString.h. */
    kCFStringEncodingWindowsLatin2 = 0x0501,
    kCFStringEncodingWindowsCyrillic = 0x0502,
    kCFStringEncodingWindowsGreek = 0x0503,
    kCFStringEncodingWindowsLatin5 = 0x0504,
    kCFStringEncodingWindowsHebrew = 0x0505,
    kCFStringEncodingWindowsArabic = 0x0506,
    kCFStringEncodingWindowsBalticRim = 0x0507,
    kCFStringEncodingWindowsVietnamese = 0x0508,

    /* These values sit among those of CFString.h (kCFStringEncodingASCII is 0x0600,
       kCFStringEncodingNonLossyASCII 0x0BFF), so an added value must be checked against both
       headers. */
    kCFStringEncodingGBK_95 = 0x0631,
    kCFStringEncodingGB_18030_2000 = 0x0632,
    kCFStringEncodingISO_2022_JP = 0x0820,
    kCFStringEncodingISO_2022_KR = 0x0840,
    kCFStringEncodingEUC_JP = 0x0920,
    kCFStringEncodingEUC_CN = 0x0930,
    kCFStringEncodingEUC_KR = 0x0940,
    kCFStringEncodingShiftJIS = 0x0A01,
    kCFStringEncodingKOI8_R = 0x0A02,
    kCFStringEncodingBig5 = 0x0A03,
    kCFStringEncodingHZ_GB_2312 = 0x0A05,
    kCFStringEncodingBig5_HKSCS_1999 = 0x0A06,
    kCFStringEncodingKOI8_U = 0x0A08,
    kCFStringEncodingEBCDIC_CP037 = 0x0C02,
    /* UTF-7 keeps the low bits 0x0100 of the Unicode encodings in CFString.h (UTF-8 is 0x08000100)
       and differs from them only in the high byte. */
    kCFStringEncodingUTF7 = 0x04000100
};

CF_EXTERN_C_END

#endif
