// A bundle folder written by a test, in either layout, inside a folder the
// test owns (a TempFolder): its Info.plist, its executable and every mode
// set explicitly, so that a umask cannot make it group-writable. Also where
// the fixture bundles that CMake builds lie, and whether a file is loaded
// as code. Qt-free.
#pragma once

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class TestBundle {
public:
    enum class Layout { Contents, Flat };

    /// Makes the bundle folder `name` in `parent`, with its MacOS folder
    /// (and Contents in the Contents layout), each of mode 0755.
    TestBundle(const std::filesystem::path& parent, const std::string& name, Layout layout = Layout::Contents)
        : mPath((parent / name).string()), mLayout(layout) {
        MakeFolder(mPath);
        if (layout == Layout::Contents) MakeFolder(Contents());
        MakeFolder(MacOS());
    }

    /// The bundle's folder.
    const std::string& Path() const { return mPath; }
    /// Where its parts lie: Contents, or the bundle's folder in the flat
    /// layout.
    std::string Contents() const { return mLayout == Layout::Contents ? mPath + "/Contents" : mPath; }
    std::string MacOS() const { return Contents() + "/MacOS"; }
    std::string InfoPlistPath() const { return Contents() + "/Info.plist"; }

    /// Writes Info.plist (mode 0644).
    void WriteInfoPlist(const std::string& bytes) const { WriteFile(InfoPlistPath(), bytes); }
    /// Writes an Info.plist naming the identifier and the executable.
    void WriteInfo(const std::string& identifier, const std::string& executable) const {
        WriteInfoPlist(InfoPlist({{"CFBundleIdentifier", String(identifier)}, {"CFBundleExecutable", String(executable)}}));
    }

    /// Copies a file into MacOS under `name`, with the mode; its path.
    std::string CopyExecutable(const std::string& from, const std::string& name, mode_t mode = 0755) const {
        const std::string to = MacOS() + "/" + name;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        SetMode(to, mode);
        return to;
    }

    /// Makes a folder of mode 0755 (whatever the umask) and returns it.
    static std::string MakeFolder(const std::string& path, mode_t mode = 0755) {
        std::filesystem::create_directories(path);
        SetMode(path, mode);
        return path;
    }

    /// Writes a file of mode 0644 (whatever the umask).
    static void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
            if (!out) throw std::runtime_error("cannot write " + path);
        }
        SetMode(path, mode);
    }

    static void SetMode(const std::string& path, mode_t mode) {
        if (::chmod(path.c_str(), mode) != 0) throw std::runtime_error("cannot set the mode of " + path);
    }

    /// An XML property list whose root is a dictionary of these keys and
    /// values (each value an element, such as String(...) gives).
    static std::string InfoPlist(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n<dict>\n";
        for (const auto& [key, value] : entries) text += "\t<key>" + key + "</key>\n\t" + value + "\n";
        return text + "</dict>\n</plist>\n";
    }
    static std::string String(const std::string& text) { return "<string>" + text + "</string>"; }

    /// The folder of the fixture bundles that CMake builds.
    static std::string Fixtures() { return TREVALUNE_TEST_BUNDLES; }
    /// The executable of a fixture bundle: "Alpha" (Contents layout,
    /// answering 1) or "Beta" (flat layout, answering 2).
    static std::string FixtureExecutable(const std::string& name) {
        if (name == "Alpha") return Fixtures() + "/Alpha.bundle/Contents/MacOS/Alpha";
        return Fixtures() + "/Beta.bundle/MacOS/Beta";
    }

    /// Whether the file is loaded as code into this process (by any name).
    static bool IsLoaded(const std::string& path) {
        // Only a regular file can be code; asking the loader about a FIFO
        // would block in its open.
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!handle) return false;
        ::dlclose(handle);  // gives back the reference the question took
        return true;
    }

private:
    std::string mPath;
    Layout mLayout;
};

}  // namespace testsupport
