#pragma once

namespace CoreFoundation {

/// Base of what a wrapper class keeps for the whole run: its caches (type
/// identifiers, exported constants, shared wrappers) and the answers of its
/// availability checks.
///
/// Every instance puts itself on one list when it is made and takes itself
/// off when it goes, so that tests can put all of them back to their first
/// state at once (ResetAllForTests) and check a found and a missing case in
/// one run. Outside tests nothing resets them.
class ClassLevelState {
public:
    ClassLevelState(const ClassLevelState&) = delete;
    ClassLevelState& operator=(const ClassLevelState&) = delete;

    /// For tests only: every registered state back to how it was before its
    /// first use. A cached wrapper is let go (its retain given back).
    static void ResetAllForTests() noexcept;

protected:
    ClassLevelState() noexcept;
    ~ClassLevelState();

    /// Back to the first state.
    virtual void Reset() noexcept = 0;

private:
    ClassLevelState* mNext = nullptr;
};

}  // namespace CoreFoundation
