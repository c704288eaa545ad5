// CFType's property-list operations: reading a list from text or a file,
// and writing one to a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/FileItem.h"
#include "cfobjects/framework/IllegalCastException.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/system/CFWriteStream.h"

namespace CoreFoundation {

namespace {

namespace fs = std::filesystem;

// The file a write to the path replaces: the path itself, or the file that
// its chain of symbolic links names (which need not exist yet).
fs::path TargetOf(const fs::path& path) {
    fs::path target = path;
    for (int links = 0; links < 40; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error))) break;
        const fs::path next = fs::read_symlink(target, error);
        if (error) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// The temporary file a write to the target goes to first: a new empty file
// beside the target, with the permission bits a new file gets. It is removed
// when it goes, unless it took the target's place.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target) {
        static std::atomic<unsigned> serial{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = target.parent_path() / ("." + target.filename().string() + "." +
                                                               std::to_string(::getpid()) + "." +
                                                               std::to_string(serial.fetch_add(1)) + ".tmp");
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                mPath = candidate;
                return;
            }
            if (errno != EEXIST) return;
        }
    }
    ~TemporaryFile() {
        if (!mPath.empty()) ::unlink(mPath.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    /// Whether the file was made.
    bool Exists() const { return !mPath.empty(); }
    const fs::path& Path() const { return mPath; }

    /// Puts the file's bytes on the disk, gives it the target's permission
    /// bits when the target exists, then its name; false when any of these
    /// fails. The bytes go to the disk first, so that a crash just after the
    /// rename cannot leave an empty file in the target's place.
    bool Replace(const fs::path& target) {
        const int fd = ::open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced) return false;
        struct stat existing;
        if (::stat(target.c_str(), &existing) == 0 && ::chmod(mPath.c_str(), existing.st_mode & 07777) != 0) {
            return false;
        }
        if (::rename(mPath.c_str(), target.c_str()) != 0) return false;
        mPath.clear();
        return true;
    }

private:
    fs::path mPath;
};

}  // namespace

std::shared_ptr<CFPropertyList> CFType::CreateFromPListString(const fw::Text& text, std::int64_t mutability) {
    fw::Text ignored;
    return NewCFPropertyList(text, mutability, ignored);
}

std::shared_ptr<CFPropertyList> CFType::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file,
                                                            std::int64_t mutability) {
    if (!file) throw fw::NilObjectException();
    // The file is read whole and let go of before the bytes are parsed.
    const fw::Text bytes = file->ReadAll();
    return CreateFromPListString(bytes, mutability);
}

bool CFType::WriteToFile(const std::shared_ptr<fw::FileItem>& file, bool asXML) {
    CFPropertyList* const list = dynamic_cast<CFPropertyList*>(this);
    if (!list) throw fw::IllegalCastException("Illegal cast.");
    if (!file) return false;

    const fs::path target = TargetOf(file->NativePath());
    TemporaryFile temporary(target);
    if (!temporary.Exists()) return false;

    const auto url = New<CFURL>(std::make_shared<fw::FileItem>(temporary.Path()), false);
    const auto stream = New<CFWriteStream>(url, false);
    const std::int64_t format = asXML ? kCFPropertyListXMLFormat_v1_0 : kCFPropertyListBinaryFormat_v1_0;
    if (!stream->Open()) return false;

    bool written = false;
    std::exception_ptr raised;
    try {
        // This wrapper, for the length of the call (not owned).
        const std::shared_ptr<CFPropertyList> self(std::shared_ptr<void>(), list);
        fw::Text error;
        written = Write(self, stream, format, error);
    } catch (...) {
        raised = std::current_exception();
    }
    stream->Close();
    if (raised) std::rethrow_exception(raised);
    return written && temporary.Replace(target);
}

}  // namespace CoreFoundation
