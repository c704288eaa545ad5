/*
 * Holds two variants, moved in at construction and read back through Left and Right.
 */
#include "cfobjects/framework/Pair.h"

#include <utility>

namespace fw {

Pair::Pair(Variant left, Variant right) : mLeft(std::move(left)), mRight(std::move(right)) {}

Pair::~Pair() = default;

}  // namespace fw
