#include "cfobjects/core/ClassLevelState.h"

#include <mutex>
#include <vector>

namespace CoreFoundation {

namespace {

// The list of every instance, newest first. Both are constant-initialised,
// so they exist before any instance is made and outlive every one.
constinit std::mutex gListLock;
constinit ClassLevelState* gFirst = nullptr;

}  // namespace

ClassLevelState::ClassLevelState() noexcept {
    std::lock_guard<std::mutex> guard(gListLock);
    mNext = gFirst;
    gFirst = this;
}

ClassLevelState::~ClassLevelState() {
    std::lock_guard<std::mutex> guard(gListLock);
    for (ClassLevelState** link = &gFirst; *link; link = &(*link)->mNext) {
        if (*link == this) {
            *link = mNext;
            break;
        }
    }
}

void ClassLevelState::ResetAllForTests() noexcept {
    // Reset outside the lock: letting a cached wrapper go may run code that
    // makes the first use of another class-level state.
    std::vector<ClassLevelState*> states;
    {
        std::lock_guard<std::mutex> guard(gListLock);
        for (ClassLevelState* state = gFirst; state; state = state->mNext) states.push_back(state);
    }
    for (ClassLevelState* state : states) state->Reset();
}

}  // namespace CoreFoundation
