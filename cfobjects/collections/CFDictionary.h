#pragma once

#include <cstdint>

#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFType.h"

namespace CoreFoundation {

/// An immutable platform dictionary. Its type-checking construction accepts
/// exactly platform dictionaries, mutable ones too.
class CFDictionary : public CFPropertyListOf<CFType> {
public:
    using CFPropertyListOf::CFPropertyListOf;
    using CFType::Constructor;

    /// The dictionary type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;

    /// The platform's type identifier of dictionaries, asked once per run.
    static std::uint64_t ClassID();
};

}  // namespace CoreFoundation
