/*
 * Converts between raw byte strings and the spaced hexadecimal in which the framework tests write
 * their expected bytes.
 */
#pragma once

// Test helpers: bytes written as spaced hexadecimal ("41 C3 A9") and back.

#include <cstdio>
#include <string>

#include "cfobjects/framework/Text.h"

namespace fwtest {

inline std::string Bytes(const std::string& spacedHex) {
    std::string out;
    unsigned value = 0;
    int digits = 0;
    for (char c : spacedHex) {
        if (c == ' ') continue;
        // Upper-case letters are folded by | 0x20, so "C3" gives 12 * 16 + 3 = 195; only spaces
        // are skipped, and a trailing single digit is dropped.
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                                : (c | 0x20) - 'a' + 10);
        if (++digits == 2) {
            out.push_back(static_cast<char>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

inline std::string Spaced(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        // Three characters and the terminator fit buf; only the first byte has no leading space.
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
        out += buf;
    }
    return out;
}

}  // namespace fwtest
