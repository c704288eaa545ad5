#pragma once

#include <memory>

#include "cfobjects/framework/Variant.h"

namespace fw {
class FileItem;
}

namespace CoreFoundation {

/// The mark of the wrapper classes whose values can stand in a property list.
class CFPropertyList {
public:
    virtual ~CFPropertyList() = default;

    /// The reference as a raw pointer.
    virtual void* Operator_ConvertPtr() const = 0;
    /// The reference as a raw pointer.
    virtual void* Reference() const = 0;
    virtual fw::Variant VariantValue() const = 0;
    /// Writes the value to a file as a property list (XML or binary).
    virtual bool WriteToFile(const std::shared_ptr<fw::FileItem>& file, bool asXML) = 0;

protected:
    CFPropertyList() = default;
    CFPropertyList(const CFPropertyList&) = default;
    CFPropertyList& operator=(const CFPropertyList&) = default;
};

/// Base of a wrapper class that implements CFPropertyList with the
/// implementations of its wrapper base class `Base` (CFType or a subclass):
/// `class CFArray : public CFPropertyListOf<CFType> {...};`
template <class Base>
class CFPropertyListOf : public Base, public CFPropertyList {
public:
    using Base::Base;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    void* Operator_ConvertPtr() const override { return Base::Operator_ConvertPtr(); }
    void* Reference() const override { return Base::Reference(); }
#pragma GCC diagnostic pop
    fw::Variant VariantValue() const override { return Base::VariantValue(); }
    bool WriteToFile(const std::shared_ptr<fw::FileItem>& file, bool asXML) override {
        return Base::WriteToFile(file, asXML);
    }
};

}  // namespace CoreFoundation
