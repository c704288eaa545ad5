// Property lists: recognising the format of the bytes, and the public
// functions that read and write lists.
#include "PropertyListImpl.h"

#include "BinaryPListReader.h"
#include "BinaryPListWriter.h"
#include "PListValues.h"
#include "StringImpl.h"
#include "XMLPListReader.h"
#include "XMLPListWriter.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFStream.h>
#include <CoreFoundation/TVTestHooks.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tv::plists {

namespace {

// The version follows the magic, so a binary list begins with the eight bytes "bplist00".
constexpr std::string_view kBinaryMagic = "bplist";
constexpr std::string_view kBinaryVersion = "00";

bool startsWith(const uint8_t* bytes, size_t size, std::string_view prefix) noexcept {
    // Input shorter than the prefix is a mismatch, never a read past the end.
    return size >= prefix.size() && std::memcmp(bytes, prefix.data(), prefix.size()) == 0;
}

// read(), with XML read by the tokenizers.
CFPropertyListRef readWith(const uint8_t* bytes, size_t size, CFOptionFlags mutability, std::string& error,
                           XMLPListReader::Tokenizers tokenizers) {
    // The option maps to what the list may be changed in: 0 nothing, 1 containers, 2 or more
    // containers and leaves.
    const Mutabilities mutabilities = Mutabilities::of(mutability);
    // Empty data is refused before any format is tried.
    if (size == 0) {
        error = "The data is empty: it holds no property list";
        return nullptr;
    }
    if (startsWith(bytes, size, kBinaryMagic)) {
        if (startsWith(bytes + kBinaryMagic.size(), size - kBinaryMagic.size(), kBinaryVersion)) {
            return BinaryPListReader(bytes, size, mutabilities).read(error);
        }
        // Quotes at most two version bytes, fewer when the data ends: "bplist0" quotes just "0",
        // "bplist" quotes nothing.
        const size_t shown = std::min<size_t>(size - kBinaryMagic.size(), 2);
        error = "Binary property lists of version \"" +
                std::string(reinterpret_cast<const char*>(bytes) + kBinaryMagic.size(), shown) +
                "\" cannot be read: only version \"00\" can";
        return nullptr;
    }

    // A UTF-16 document goes to the XML reader whole (where expat reads its
    // byte order mark: the scanner reads UTF-8 only); a UTF-8 one from its
    // first '<' on.
    if (startsWith(bytes, size, "\xFE\xFF") || startsWith(bytes, size, "\xFF\xFE")) {
        // A byte order mark of either order sends the whole document, mark included, to the XML
        // reader.
        return XMLPListReader(bytes, size, mutabilities, tokenizers).read(error);
    }
    // Skips a UTF-8 byte order mark, then any spaces, tabs and line ends before the first '<'.
    size_t at = startsWith(bytes, size, "\xEF\xBB\xBF") ? 3 : 0;
    while (at < size && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r')) ++at;
    // The reader is handed the bytes from the '<' on, without the mark and leading white space.
    if (at < size && bytes[at] == '<') return XMLPListReader(bytes + at, size - at, mutabilities, tokenizers).read(error);

    // A first character of '{', '(' or '"' gets a message naming the OpenStep format; any other
    // first byte gets the general one.
    if (at < size && (bytes[at] == '{' || bytes[at] == '(' || bytes[at] == '"')) {
        error = "The data looks like an OpenStep-format property list, which cannot be read: only XML and binary "
                "(\"bplist00\") property lists can";
    } else {
        error = "The data is no property list: it begins neither with \"bplist00\" nor with an XML element";
    }
    return nullptr;
}

}  // namespace

CFPropertyListRef read(const uint8_t* bytes, size_t size, CFOptionFlags mutability, std::string& error) {
    // The public reader always takes the scanner with expat after it.
    return readWith(bytes, size, mutability, error, XMLPListReader::Tokenizers::ScannerThenExpat);
}

bool write(CFPropertyListRef list, CFPropertyListFormat format, PListOutput& out, std::string& error) {
    // Only the XML and binary formats can be written; OpenStep gets its own message, any other
    // value its number.
    if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) {
        error = format == kCFPropertyListOpenStepFormat
                    ? "Property lists cannot be written in the OpenStep format"
                    : "Unknown property list format " + std::to_string(format);
        return false;
    }
    const bool xml = format == kCFPropertyListXMLFormat_v1_0;
    std::string reason;
    if (xml) {
        // The XML writer checks the value and writes it in one call.
        if (!XMLPListWriter().write(list, out, reason)) {
            error = "The value cannot be written as an XML property list: " + reason;
            return false;
        }
        return true;
    }
    BinaryPListWriter writer;
    // The binary writer checks the whole value in prepare(); write() follows only once it passed
    // and returns no result.
    if (!writer.prepare(list, reason)) {
        error = "The value cannot be written as a binary property list: " + reason;
        return false;
    }
    writer.write(out);
    return true;
}

}  // namespace tv::plists

namespace {

// Errors of CFPropertyListWrite: the stream took not every byte, or the
// value cannot be written.
constexpr CFIndex kWriteStreamError = kCFPropertyListWriteStreamError;
// The code every failure reports except a stream that did not take every byte.
constexpr CFIndex kWriteInvalidError = 3852;

// Hands bytes to a write stream until it has taken all of them.
bool writeToStream(void* stream, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        // Pieces of at most 2^30 bytes, so each count fits a CFIndex: three gibibytes go as three
        // pieces.
        const auto piece = static_cast<CFIndex>(std::min<size_t>(count, size_t(1) << 30));
        const CFIndex taken = CFWriteStreamWrite(static_cast<CFWriteStreamRef>(stream), bytes, piece);
        // A stream that takes 0 or reports an error ends the writing with false.
        if (taken <= 0) return false;
        bytes += taken;
        count -= static_cast<size_t>(taken);
    }
    return true;
}

// Writes the list to the stream: the number of bytes written, or 0 with the
// reason and the code of the error.
CFIndex writeList(CFPropertyListRef list, CFWriteStreamRef stream, CFPropertyListFormat format, std::string& error,
                  CFIndex& code) noexcept {
    // Set before anything can fail, so each early return reports the value-invalid code.
    code = kWriteInvalidError;
    // The function is noexcept: any exception below, std::bad_alloc among them, becomes the
    // out-of-memory message.
    try {
        if (!list) {
            error = "There is no property list to write";
            return 0;
        }
        // The stream must carry the write-stream type ID in its header; header() is given the
        // public function's name.
        if (!stream || tv::header(stream, "CFPropertyListWrite")->typeID != tv::kWriteStreamTypeID) {
            error = "There is no write stream to write the property list to";
            return 0;
        }
        tv::plists::PListOutput out(writeToStream, stream);
        if (!tv::plists::write(list, format, out, error)) return 0;
        // finish() tells whether the stream took every byte; only this failure reports the stream
        // error code.
        if (!out.finish()) {
            code = kWriteStreamError;
            error = "The write stream did not take every byte of the property list";
            return 0;
        }
        // The count of bytes handed on, which callers test against 0 for failure.
        return static_cast<CFIndex>(out.count());
    } catch (...) {
        error = "Out of memory while writing a property list";
        return 0;
    }
}

// A new string of the message; nullptr when even that cannot be made.
CFStringRef messageString(const std::string& message) noexcept {
    return tv::guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        // UTF-8, or else (a message that quotes outside bytes) ISO Latin-1.
        const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
        // UTF-8 first; ISO Latin-1 maps every byte to a character, so a message quoting bytes that
        // are not UTF-8 still gets a string.
        CFStringRef text = tv::stringFromBytes(kCFStringEncodingUTF8, bytes, message.size(), false);
        return text ? text : tv::stringFromBytes(kCFStringEncodingISOLatin1, bytes, message.size(), false);
    });
}

// CFPropertyListCreateFromXMLData, with XML read by the tokenizers, called
// as `function`.
CFPropertyListRef createFromData(CFAllocatorRef allocator, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                 CFStringRef* errorString, tv::plists::XMLPListReader::Tokenizers tokenizers,
                                 const char* function) {
    // Cleared up front, so a caller's pointer holds no stale value after a success.
    if (errorString) *errorString = nullptr;
    std::string error;
    CFPropertyListRef list = nullptr;
    // Anything but a data object is refused before its bytes are read; header() is given the
    // calling function's name.
    if (!xmlData || tv::header(xmlData, function)->typeID != tv::kDataTypeID) {
        error = "No data to read a property list from";
    } else if (!tv::allocatorCanAllocate(allocator)) {
        error = "The allocator makes no objects";
    } else {
        try {
            list = tv::plists::readWith(CFDataGetBytePtr(xmlData), static_cast<size_t>(CFDataGetLength(xmlData)),
                                        mutabilityOption, error, tokenizers);
        } catch (...) {
            list = nullptr;
            error = "Out of memory while reading a property list";
        }
    }
    // The message string is made only on failure and is owned by the caller.
    if (!list && errorString) *errorString = messageString(error);
    return list;
}

}  // namespace

extern "C" {

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption, CFStringRef* errorString) {
    TV_COUNT_CALL();
    return createFromData(allocator, xmlData, mutabilityOption, errorString,
                          tv::plists::XMLPListReader::Tokenizers::ScannerThenExpat, __func__);
}

#ifdef TREVALUNE_CF_TEST_HOOKS
CFPropertyListRef TVCFPropertyListCreateWithXMLTokenizers(CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                          TVCFXMLTokenizers tokenizers, CFStringRef* errorString) {
    using Tokenizers = tv::plists::XMLPListReader::Tokenizers;
    // Any value other than the two named ones falls back to the scanner with expat after it.
    const Tokenizers chosen = tokenizers == kTVCFXMLExpatOnly     ? Tokenizers::ExpatOnly
                              : tokenizers == kTVCFXMLScannerOnly ? Tokenizers::ScannerOnly
                                                                  : Tokenizers::ScannerThenExpat;
    // The test hook passes a NULL allocator.
    return createFromData(nullptr, xmlData, mutabilityOption, errorString, chosen, __func__);
}
#endif

CFIndex CFPropertyListWriteToStream(CFPropertyListRef propertyList, CFWriteStreamRef stream,
                                    CFPropertyListFormat format, CFStringRef* errorString) {
    TV_COUNT_CALL();
    // Cleared first, so success leaves it NULL.
    if (errorString) *errorString = nullptr;
    std::string error;
    CFIndex code = 0;
    const CFIndex written = writeList(propertyList, stream, format, error, code);
    // A count of 0 is failure; only then is the message handed out.
    if (written == 0 && errorString) *errorString = messageString(error);
    return written;
}

// The options parameter is unnamed and never read.
CFIndex CFPropertyListWrite(CFPropertyListRef propertyList, CFWriteStreamRef stream, CFPropertyListFormat format,
                            CFOptionFlags, CFErrorRef* error) {
    TV_COUNT_CALL();
    if (error) *error = nullptr;
    std::string reason;
    CFIndex code = 0;
    const CFIndex written = writeList(propertyList, stream, format, reason, code);
    if (written == 0 && error) {
        // When even the message string cannot be made, no error object is created and `*error`
        // stays NULL.
        CFStringRef description = messageString(reason);
        if (description) {
            const void* keys[] = {kCFErrorLocalizedDescriptionKey};
            const void* values[] = {description};
            *error = CFErrorCreateWithUserInfoKeysAndValues(nullptr, kCFErrorDomainCocoa, code, keys, values, 1);
            // The error's user info holds its own reference to the description, so this one is
            // released.
            CFRelease(description);
        }
    }
    return written;
}

}  // extern "C"
