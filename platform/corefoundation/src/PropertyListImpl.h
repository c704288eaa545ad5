// Property lists inside the library: reading bytes of either format and
// writing a value in either, for the public functions and for the parts of
// the library that read lists of their own (a bundle's Info.plist).
#pragma once

#include "PListOutput.h"
#include "Runtime.h"

#include <CoreFoundation/CFPropertyList.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tv::plists {

// The list held by the bytes, owned by the caller, read with a mutability
// option (kCFPropertyListImmutable, ...). Binary when the bytes begin with
// "bplist00"; XML when they begin, after an optional byte order mark and
// white space, with '<'. Anything else, other binary versions and the
// OpenStep format among it, is refused. nullptr with the reason in `error`
// when the bytes hold no list. Throws std::bad_alloc.
CFPropertyListRef read(const uint8_t* bytes, size_t size, CFOptionFlags mutability, std::string& error);

// Writes the list in the format (kCFPropertyListXMLFormat_v1_0 or
// kCFPropertyListBinaryFormat_v1_0), checking the whole value (see
// XMLPListWriter and BinaryPListWriter); false with the reason in `error`
// when the list cannot be written in that format or the format is unknown,
// and then `out` hands nothing on. Whether the bytes reached their
// destination is for the caller to ask of `out`. Throws std::bad_alloc.
bool write(CFPropertyListRef list, CFPropertyListFormat format, PListOutput& out, std::string& error);

}  // namespace tv::plists
