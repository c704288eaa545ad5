// Running a test's code on a thread with a stack of a given size, as worker
// threads often have (256 KB), to check that it does not recurse once per
// level of what it works on.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

// Runs f on a new thread with a stack of `stackBytes`; false when the
// thread could not be started.
inline bool runOnThread(size_t stackBytes, const std::function<void()>& f) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const bool sized = pthread_attr_setstacksize(&attributes, stackBytes) == 0;
    pthread_t thread;
    const auto body = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    auto* argument = const_cast<std::function<void()>*>(&f);
    const bool started = sized && pthread_create(&thread, &attributes, body, argument) == 0;
    pthread_attr_destroy(&attributes);
    return started && pthread_join(thread, nullptr) == 0;
}
