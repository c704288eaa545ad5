#pragma once

#include "cfobjects/framework/Object.h"
#include "cfobjects/framework/Variant.h"

namespace fw {

/// Two values, left and right; a dictionary is made from a list of them
/// (left is the key, right the value).
class Pair : public Object {
public:
    Pair(Variant left, Variant right);
    ~Pair() override;

    const Variant& Left() const noexcept { return mLeft; }
    const Variant& Right() const noexcept { return mRight; }

private:
    Variant mLeft;
    Variant mRight;
};

}  // namespace fw
