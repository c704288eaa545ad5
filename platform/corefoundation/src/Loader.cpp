// Symbol lookup with dlopen/dlsym. "CoreFoundation.framework" is this library;
// "Carbon.framework" is libCarbon, found beside it, whose dependency on this
// library lets dlsym reach our symbols through it as well. A symbol that
// dlsym finds in some other library the two depend on (the C library, ICU)
// is not theirs and is not handed out.
//
// Names registered for repeated lookups get a key and a slot that keeps the
// last resolution together with the generation it was made in. Hiding or
// showing a name starts a new generation, so a kept resolution is used only
// while no name has been hidden or shown since: the hot path is two atomic
// loads, without dlsym, dladdr or a lock.
#include "Loader.h"

#include "Runtime.h"

#include <CoreFoundation/TVFunctionLoader.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tv::loader {

namespace {

struct LoadedLibrary {
    void* handle = nullptr;
    std::vector<const link_map*> images;  // where its own symbols live
};

const link_map* imageOf(const void* address) noexcept {
    Dl_info info;
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
    return map;
}

const link_map* handleImage(void* handle) noexcept {
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

void anchor() {}

const link_map* ownImage() noexcept {
    return imageOf(reinterpret_cast<const void*>(&anchor));
}

LoadedLibrary openCoreFoundation() {
    LoadedLibrary lib;
    const link_map* own = ownImage();
    if (own && own->l_name && *own->l_name) lib.handle = dlopen(own->l_name, RTLD_LAZY | RTLD_NOLOAD);
    if (!lib.handle) lib.handle = dlopen("libCoreFoundation.so", RTLD_LAZY | RTLD_NOLOAD);
    if (own) lib.images.push_back(own);
    return lib;
}

LoadedLibrary openCarbon() {
    LoadedLibrary lib;
    const link_map* own = ownImage();
    if (own && own->l_name && *own->l_name) {
        std::string path = own->l_name;
        const size_t slash = path.rfind('/');
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "libCarbon.so";
        lib.handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    }
    if (!lib.handle) lib.handle = dlopen("libCarbon.so", RTLD_LAZY | RTLD_LOCAL);
    if (const link_map* carbon = handleImage(lib.handle)) lib.images.push_back(carbon);
    if (lib.handle && own) lib.images.push_back(own);
    return lib;
}

LoadedLibrary openMainProgram() {
    LoadedLibrary lib;
    lib.handle = dlopen(nullptr, RTLD_LAZY);
    if (const link_map* program = handleImage(lib.handle)) lib.images.push_back(program);
    return lib;
}

const LoadedLibrary& loaded(Library library) {
    static std::once_flag once[3];
    static LoadedLibrary* libraries[3];
    const auto index = static_cast<size_t>(library);
    std::call_once(once[index], [&] {
        switch (library) {
            case Library::CoreFoundation: libraries[index] = new LoadedLibrary(openCoreFoundation()); break;
            case Library::Carbon: libraries[index] = new LoadedLibrary(openCarbon()); break;
            case Library::MainProgram: libraries[index] = new LoadedLibrary(openMainProgram()); break;
        }
    });
    return *libraries[index];
}

struct HiddenNames {
    std::mutex mutex;
    std::set<std::string, std::less<>> names;
};

HiddenNames& hiddenNames() {
    static auto* hidden = new HiddenNames;  // kept for the whole run
    return *hidden;
}

// The generation of the hidden names: advanced, under the hidden names'
// mutex, each time a name is hidden or shown again. Starts at 1, so that a
// slot's 0 means "never resolved".
constinit std::atomic<std::uint64_t> gGeneration{1};

void nextGeneration() noexcept {
    gGeneration.fetch_add(1, std::memory_order_release);
}

bool isHiddenLocked(const HiddenNames& hidden, const char* name) {
    return hidden.names.find(std::string_view(name)) != hidden.names.end();
}

bool isHidden(const char* name) {
    HiddenNames& hidden = hiddenNames();
    std::lock_guard lock(hidden.mutex);
    return isHiddenLocked(hidden, name);
}

bool kindMatches(const void* address, Kind kind) noexcept {
    if (kind == Kind::Any) return true;
    Dl_info info;
    const ElfW(Sym)* symbol = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(const_cast<ElfW(Sym)**>(&symbol)), RTLD_DL_SYMENT) == 0 || !symbol) return true;
    const unsigned type = ELF64_ST_TYPE(symbol->st_info);
    if (kind == Kind::Function) return type == STT_FUNC || type == STT_GNU_IFUNC;
    return type == STT_OBJECT || type == STT_COMMON || type == STT_NOTYPE;
}

}  // namespace

std::optional<Library> libraryNamed(const char* name) noexcept {
    if (!name) return std::nullopt;
    if (std::strcmp(name, "CoreFoundation.framework") == 0) return Library::CoreFoundation;
    if (std::strcmp(name, "Carbon.framework") == 0) return Library::Carbon;
    return std::nullopt;
}

namespace {

// The symbol of the library itself, hidden or not.
void* lookUp(const LoadedLibrary& lib, const char* name, Kind kind) noexcept {
    if (!lib.handle) return nullptr;
    void* address = dlsym(lib.handle, name);
    if (!address) return nullptr;
    const link_map* image = imageOf(address);
    if (std::find(lib.images.begin(), lib.images.end(), image) == lib.images.end()) return nullptr;
    return kindMatches(address, kind) ? address : nullptr;
}

// A name registered for repeated lookups. `library`, `libraryName` and `name`
// are set before the slot is published and never change (the two names are
// copies kept for the run); `address` holds the resolution made in
// `generation` (0: none yet).
struct Registered {
    std::optional<Library> library;
    const char* libraryName = nullptr;
    const char* name = nullptr;
    std::atomic<std::uint64_t> generation{0};
    std::atomic<void*> address{nullptr};
};

constexpr CFIndex kMaxRegistered = 1024;

// A copy of a name, for a registration that keeps it for the run.
std::unique_ptr<char[]> copyOf(const char* text) {
    const size_t size = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), text, size);
    return copy;
}

// Constant-initialised: usable from any other library's start-up code.
constinit Registered gRegistered[kMaxRegistered];
constinit std::atomic<CFIndex> gRegisteredCount{0};
constinit std::mutex gRegistrationMutex;

}  // namespace

void* resolve(Library library, const char* name, Kind kind) noexcept {
    if (!name || !*name) return nullptr;
    return guarded<void*>(nullptr, [&]() -> void* {
        if (isHidden(name)) return nullptr;
        return lookUp(loaded(library), name, kind);
    });
}

void* resolveInLoaded(void* handle, const char* name, Kind kind) noexcept {
    if (!handle || !name || !*name) return nullptr;
    return guarded<void*>(nullptr, [&]() -> void* {
        LoadedLibrary lib;
        lib.handle = handle;
        if (const link_map* image = handleImage(handle)) lib.images.push_back(image);
        return lookUp(lib, name, kind);
    });
}

CFIndex registerName(const char* libraryName, const char* name) noexcept {
    if (!libraryName || !name || !*name) return -1;
    return guarded<CFIndex>(-1, [&]() -> CFIndex {
        std::lock_guard lock(gRegistrationMutex);
        const CFIndex count = gRegisteredCount.load(std::memory_order_relaxed);
        for (CFIndex key = 0; key < count; ++key) {
            const Registered& entry = gRegistered[key];
            if (std::strcmp(entry.libraryName, libraryName) == 0 && std::strcmp(entry.name, name) == 0) return key;
        }
        if (count == kMaxRegistered) return -1;
        // Copied before the slot is touched, so a failed copy leaves it free.
        std::unique_ptr<char[]> libraryCopy = copyOf(libraryName);
        std::unique_ptr<char[]> nameCopy = copyOf(name);
        Registered& entry = gRegistered[count];
        entry.library = libraryNamed(libraryName);
        entry.libraryName = libraryCopy.release();
        entry.name = nameCopy.release();
        gRegisteredCount.store(count + 1, std::memory_order_release);
        return count;
    });
}

void* resolveRegistered(CFIndex key) noexcept {
    if (key < 0 || key >= gRegisteredCount.load(std::memory_order_acquire)) return nullptr;
    Registered& entry = gRegistered[key];
    if (entry.generation.load(std::memory_order_acquire) == gGeneration.load(std::memory_order_acquire)) {
        return entry.address.load(std::memory_order_relaxed);
    }
    if (!entry.library) return nullptr;
    return guarded<void*>(nullptr, [&]() -> void* {
        const LoadedLibrary& lib = loaded(*entry.library);
        // Under the hidden names' mutex the generation cannot advance: the
        // resolution and the generation it is kept for agree.
        HiddenNames& hidden = hiddenNames();
        std::lock_guard lock(hidden.mutex);
        const std::uint64_t generation = gGeneration.load(std::memory_order_relaxed);
        void* address = isHiddenLocked(hidden, entry.name) ? nullptr : lookUp(lib, entry.name, Kind::Any);
        entry.address.store(address, std::memory_order_relaxed);
        entry.generation.store(generation, std::memory_order_release);
        return address;
    });
}

}  // namespace tv::loader

extern "C" {

void* TVFunctionLoaderResolve(const char* libraryName, const char* functionName) {
    TV_COUNT_CALL();
    const auto library = tv::loader::libraryNamed(libraryName);
    if (!library) return nullptr;
    return tv::loader::resolve(*library, functionName, tv::loader::Kind::Any);
}

CFIndex TVFunctionLoaderRegister(const char* libraryName, const char* functionName) {
    TV_COUNT_CALL();
    return tv::loader::registerName(libraryName, functionName);
}

// Not counted: it runs before every call by name and must stay a couple of
// loads; the call it leads to is counted.
void* TVFunctionLoaderResolveRegistered(CFIndex key) {
    return tv::loader::resolveRegistered(key);
}

void TVFunctionLoaderHide(const char* functionName) {
    TV_COUNT_CALL();
    if (!functionName) return;
    tv::guarded<int>(0, [&] {
        auto& hidden = tv::loader::hiddenNames();
        std::lock_guard lock(hidden.mutex);
        hidden.names.emplace(functionName);
        tv::loader::nextGeneration();
        return 0;
    });
}

void TVFunctionLoaderUnhide(const char* functionName) {
    TV_COUNT_CALL();
    if (!functionName) return;
    tv::guarded<int>(0, [&] {
        auto& hidden = tv::loader::hiddenNames();
        std::lock_guard lock(hidden.mutex);
        if (auto it = hidden.names.find(std::string_view(functionName)); it != hidden.names.end()) {
            hidden.names.erase(it);
            tv::loader::nextGeneration();
        }
        return 0;
    });
}

void TVFunctionLoaderUnhideAll(void) {
    TV_COUNT_CALL();
    auto& hidden = tv::loader::hiddenNames();
    std::lock_guard lock(hidden.mutex);
    hidden.names.clear();
    tv::loader::nextGeneration();
}

}  // extern "C"
