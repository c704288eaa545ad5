#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>

#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/ByteBuffer.h"

namespace CoreFoundation {

/// Immutable platform data: a counted run of bytes, made from a byte buffer
/// (the platform copies the bytes) and read back as a new byte buffer.
///
/// Its type-checking construction accepts data of either kind: mutable and
/// immutable data share one type identifier.
class CFData : public CFPropertyListOf<CFType> {
public:
    using CFPropertyListOf::CFPropertyListOf;
    using CFType::Constructor;

    /// The data type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// A byte buffer of Data().
    fw::Variant Event_VariantValue() const override;

    /// New data with a copy of the buffer's bytes; a nil buffer leaves the
    /// wrapper without a reference.
    virtual void Constructor(const std::shared_ptr<fw::ByteBuffer>& buffer);

    /// A new buffer with a copy of all the bytes, never nil; empty for a
    /// wrapper that holds no reference (without a platform call).
    std::shared_ptr<fw::ByteBuffer> Data() const;
    /// The number of bytes; 0 for a wrapper that holds no reference (without
    /// a platform call).
    std::int64_t Length() const;

    /// The platform's type identifier of data, asked once per run.
    static std::uint64_t ClassID();

    /// The property list of the file, read immutable (mutability 0) by
    /// CFType::CreateFromPListFile, as a CFData: nil when the file holds no list;
    /// fw::IllegalCastException when its root is of another class.
    static std::shared_ptr<CFData> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFData> CreateFromPListString(const fw::Text& text);
};

}  // namespace CoreFoundation
