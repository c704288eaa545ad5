// The writer of XML property lists.
#pragma once

#include "PListOutput.h"
#include "Runtime.h"

#include <string_view>
#include <utility>
#include <vector>

namespace tv::plists {

// Writes a value as an XML property list: the XML declaration, the
// document type and the <plist version="1.0"> element holding the value,
// one element a line, indented by tabs. Text is escaped; numbers are written
// without the C library (and so without its locale), reals in the shortest
// form that reads back as the same number; dictionary keys are written in
// the order of their UTF-16 code units. So the same value always gives the
// same bytes.
class XMLPListWriter {
public:
    // The value must have passed XMLPListCheck for XML. Throws
    // std::bad_alloc.
    void write(CFTypeRef root, PListOutput& out);

private:
    void writeValue(CFTypeRef value, unsigned depth, PListOutput& out);
    static void writeIndent(unsigned depth, PListOutput& out);
    static void writeText(std::u16string_view text, PListOutput& out);

    // The keys and values of the dictionaries being written, those of each
    // nested one after those of the one around it: one allocation for all.
    std::vector<std::pair<std::u16string_view, const void*>> pairs_;
};

}  // namespace tv::plists
