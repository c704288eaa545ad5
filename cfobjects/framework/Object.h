#pragma once

namespace fw {

/// Base of every framework value that a variant can hold as an object
/// (kind 9): dictionaries, byte buffers, file items, dates, pairs, and the
/// object layer's wrappers. Objects are shared through std::shared_ptr; a
/// null pointer is the framework's nil.
class Object {
public:
    virtual ~Object();

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

}  // namespace fw
