// Symbol lookup with dlopen/dlsym. "CoreFoundation.framework" is this library;
// "Carbon.framework" is libCarbon, found beside it, whose dependency on this
// library lets dlsym reach our symbols through it as well. A symbol that
// dlsym finds in some other library the two depend on (the C library, ICU)
// is not theirs and is not handed out.
#include "Loader.h"

#include "Runtime.h"

#include <CoreFoundation/TVFunctionLoader.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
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

bool isHidden(const char* name) {
    HiddenNames& hidden = hiddenNames();
    std::lock_guard lock(hidden.mutex);
    return hidden.names.find(std::string_view(name)) != hidden.names.end();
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

void* resolve(Library library, const char* name, Kind kind) noexcept {
    if (!name || !*name) return nullptr;
    return guarded<void*>(nullptr, [&]() -> void* {
        if (isHidden(name)) return nullptr;
        const LoadedLibrary& lib = loaded(library);
        if (!lib.handle) return nullptr;
        void* address = dlsym(lib.handle, name);
        if (!address) return nullptr;
        const link_map* image = imageOf(address);
        if (std::find(lib.images.begin(), lib.images.end(), image) == lib.images.end()) return nullptr;
        return kindMatches(address, kind) ? address : nullptr;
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

void TVFunctionLoaderHide(const char* functionName) {
    TV_COUNT_CALL();
    if (!functionName) return;
    tv::guarded<int>(0, [&] {
        auto& hidden = tv::loader::hiddenNames();
        std::lock_guard lock(hidden.mutex);
        hidden.names.emplace(functionName);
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
        }
        return 0;
    });
}

void TVFunctionLoaderUnhideAll(void) {
    TV_COUNT_CALL();
    auto& hidden = tv::loader::hiddenNames();
    std::lock_guard lock(hidden.mutex);
    hidden.names.clear();
}

}  // extern "C"
