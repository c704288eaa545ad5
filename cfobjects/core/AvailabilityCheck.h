#pragma once

#include <string>

#include "cfobjects/core/ClassLevelState.h"

namespace CoreFoundation {

/// Decides once per run which of two code paths an operation takes for a
/// platform function that only newer platforms have.
///
/// The first IsAvailable() asks the framework's function loader whether the
/// function exists in "Carbon.framework", keeps the answer and clears the
/// needs-check flag; later calls answer from the kept flag without asking.
/// When the query itself raises an error, the error propagates and the check
/// stays needed, so the next call asks again. A true answer does not bind the
/// function: the operation still resolves it by name at its call.
///
/// The flags live for the run; ClassLevelState::ResetAllForTests() sets them
/// back to needs-check and not available.
class AvailabilityCheck final : public ClassLevelState {
public:
    explicit AvailabilityCheck(std::string function);
    ~AvailabilityCheck();

    bool IsAvailable();

    const std::string& Function() const noexcept { return mFunction; }
    /// The two flags: whether the question is still to be asked, and the
    /// answer kept (false until asked).
    bool NeedsCheck() const noexcept { return mNeedsCheck; }
    bool IsAvailableFlag() const noexcept { return mIsAvailable; }

private:
    void Reset() noexcept override;

    std::string mFunction;
    bool mNeedsCheck = true;
    bool mIsAvailable = false;
};

/// The run's check of CFPropertyListWrite, which decides how property lists
/// are written to a stream.
AvailabilityCheck& PropertyListWriteAvailability();

/// The run's check of CFURLCreateBookmarkDataFromFile, which decides how a URL
/// is made from a file item.
AvailabilityCheck& BookmarkDataFromFileAvailability();

}  // namespace CoreFoundation
