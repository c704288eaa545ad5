#include "cfobjects/framework/Object.h"

namespace fw {

Object::~Object() = default;

}  // namespace fw
