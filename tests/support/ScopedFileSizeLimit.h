// Makes every write past the first `bytes` bytes of a file fail while it
// lives, then restores the limit. The process ignores SIGXFSZ meanwhile, so
// that such a write fails (EFBIG) instead of ending the process. Qt-free.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace testsupport {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) : mHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        if (::getrlimit(RLIMIT_FSIZE, &mSaved) != 0) return;
        rlimit small = mSaved;
        small.rlim_cur = bytes;
        mSet = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit() {
        if (mSet) ::setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    /// Whether the limit holds.
    bool IsSet() const { return mSet; }

private:
    void (*mHandler)(int);
    rlimit mSaved{};
    bool mSet = false;
};

}  // namespace testsupport
