// Bundles: the two system bundles, which stand for libCoreFoundation and
// libCarbon, the running program's bundle, and bundles made from folders
// (BundleFolder.h), one object per real folder.
//
// The system bundles and the main bundle are kept for the whole run, and so
// is the main bundle's information once read. A folder bundle is freed at
// its last release until its code is loaded; from then on it is kept for
// the run with its information, since code is never unloaded.
#include "ArrayImpl.h"
#include "BundleFolder.h"
#include "BundleLoading.h"
#include "DictionaryImpl.h"
#include "Loader.h"
#include "StringImpl.h"
#include "URLImpl.h"

#include <CoreFoundation/CFBundle.h>

#include <unistd.h>

#include <atomic>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

enum class BundleKind : uint8_t { System, MainProgram, Folder };

}  // namespace

struct __CFBundle {
    tv::CFRuntimeBase base;
    BundleKind kind;
    tv::loader::Library library;      // where a system bundle's or the program's symbols are found
    CFStringRef identifier;           // a system bundle's; the others' come from their folder
    tv::bundles::Folder* folder;      // a folder bundle's, owned (the main bundle's: mainProgram())
    std::atomic<void*> code;          // a folder bundle's loaded executable (dlopen handle), or NULL
};

namespace {

using tv::bundles::Folder;
using tv::loader::Library;

constinit __CFString gCoreFoundationID = TV_STATIC_STRING("com.apple.CoreFoundation");
constinit __CFString gCarbonID = TV_STATIC_STRING("com.apple.Carbon");

constinit __CFBundle gMainBundle{tv::residentHeader(tv::kBundleTypeID), BundleKind::MainProgram,
                                 Library::MainProgram, nullptr, nullptr, {nullptr}};
constinit __CFBundle gCoreFoundationBundle{tv::residentHeader(tv::kBundleTypeID), BundleKind::System,
                                           Library::CoreFoundation, &gCoreFoundationID, nullptr, {nullptr}};
constinit __CFBundle gCarbonBundle{tv::residentHeader(tv::kBundleTypeID), BundleKind::System, Library::Carbon,
                                   &gCarbonID, nullptr, {nullptr}};
TV_RECORD_STATIC_OBJECT(gCoreFoundationID);
TV_RECORD_STATIC_OBJECT(gCarbonID);
TV_RECORD_STATIC_OBJECT(gMainBundle);
TV_RECORD_STATIC_OBJECT(gCoreFoundationBundle);
TV_RECORD_STATIC_OBJECT(gCarbonBundle);

__CFBundle* const kSystemBundles[] = {&gCoreFoundationBundle, &gCarbonBundle};

const __CFBundle* asBundle(CFTypeRef cf, const char* function) noexcept {
    return tv::asType<__CFBundle>(cf, tv::kBundleTypeID, function);
}

// Objects kept for the rest of the run are no longer counted among the live
// objects of the tests: the object, and what it holds when it is an array or
// a dictionary.
void keepUncounted(CFTypeRef root) {
#ifdef TREVALUNE_CF_TEST_HOOKS
    std::unordered_set<CFTypeRef> seen;
    std::vector<CFTypeRef> pending{root};
    while (!pending.empty()) {
        const CFTypeRef cf = pending.back();
        pending.pop_back();
        if (!tv::isObject(cf) || !seen.insert(cf).second) continue;
        const tv::CFRuntimeBase* base = tv::header(cf, "CFBundleLoadExecutableAndReturnError");
        if (base->flags & (tv::kObjectImmortal | tv::kObjectResident)) continue;
        tv::noteObjectFreed(base->typeID);
        if (base->typeID == tv::kArrayTypeID) {
            for (const void* value : reinterpret_cast<const __CFArray*>(base)->values) pending.push_back(value);
        } else if (base->typeID == tv::kDictionaryTypeID) {
            reinterpret_cast<const __CFDictionary*>(base)->table.forEach([&](const void* key, const void* value) {
                pending.push_back(key);
                pending.push_back(value);
            });
        }
    }
#else
    (void)root;
#endif
}

// The running program's file and bundle folder, found once.
struct MainProgram {
    std::string executable;         // empty when unknown
    std::unique_ptr<Folder> folder;  // NULL when the program's folder is unknown
};

MainProgram* findMainProgram() {
    auto main = std::make_unique<MainProgram>();
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0 || path[0] != '/') return main.release();
    main->executable.assign(path, static_cast<size_t>(length));
    std::string folder = main->executable.substr(0, main->executable.rfind('/'));
    constexpr std::string_view kCodeFolder = "/Contents/MacOS";
    if (folder.ends_with(kCodeFolder)) folder.resize(folder.size() - kCodeFolder.size());
    if (folder.empty()) folder = "/";
    if (const auto real = tv::bundles::realFolderPath(folder)) {
        main->folder = tv::bundles::readFolder(*real);
        keepUncounted(main->folder->info);
    }
    return main.release();
}

// Kept for the whole run.
const MainProgram& mainProgram() {
    static const MainProgram* main = findMainProgram();
    return *main;
}

// The folder a bundle stands for; NULL for a system bundle.
const Folder* folderOf(const __CFBundle* bundle) {
    switch (bundle->kind) {
        case BundleKind::Folder: return bundle->folder;
        case BundleKind::MainProgram: return mainProgram().folder.get();
        case BundleKind::System: return nullptr;
    }
    return nullptr;
}

// The folder bundles alive, by real path. A bundle leaves the table when it
// is freed.
struct BundleTable {
    std::mutex mutex;
    std::map<std::string, __CFBundle*, std::less<>> byPath;
};

BundleTable& bundleTable() {
    static auto* table = new BundleTable;  // kept for the whole run
    return *table;
}

// A retain of a bundle in the table, unless its last release is under way
// (it then waits on the table's mutex to leave the table).
bool retainIfAlive(__CFBundle* bundle) noexcept {
    std::atomic<CFIndex>& count = bundle->base.retainCount;
    CFIndex current = count.load(std::memory_order_relaxed);
    while (current > 0) {
        if (count.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

__CFBundle* findAlive(BundleTable& table, const std::string& path) {
    const auto it = table.byPath.find(path);
    return it != table.byPath.end() && retainIfAlive(it->second) ? it->second : nullptr;
}

// The bundle of a real folder path, owned by the caller: the one alive for
// that folder, or a new one. Throws std::bad_alloc.
CFBundleRef bundleAt(const std::string& realPath) {
    const MainProgram& main = mainProgram();
    if (main.folder && main.folder->path == realPath) {
        return static_cast<CFBundleRef>(const_cast<void*>(tv::retain(&gMainBundle)));
    }
    BundleTable& table = bundleTable();
    {
        std::lock_guard lock(table.mutex);
        if (__CFBundle* alive = findAlive(table, realPath)) return alive;
    }
    // Read without the lock; another thread may make the same bundle
    // meanwhile, and then its bundle is taken.
    std::unique_ptr<Folder> folder = tv::bundles::readFolder(realPath);
    std::unique_lock lock(table.mutex);
    if (__CFBundle* alive = findAlive(table, realPath)) return alive;
    __CFBundle* bundle = tv::newObject<__CFBundle>(tv::kBundleTypeID);
    bundle->base.flags |= tv::kObjectListedUnretained;  // in table.byPath
    bundle->kind = BundleKind::Folder;
    bundle->library = Library::MainProgram;
    bundle->identifier = nullptr;
    bundle->folder = folder.release();
    bundle->code.store(nullptr, std::memory_order_relaxed);
    try {
        table.byPath[realPath] = bundle;
    } catch (...) {
        lock.unlock();
        tv::release(bundle);
        throw;
    }
    return bundle;
}

void* lookUp(CFBundleRef bundle, CFStringRef name, tv::loader::Kind kind, const char* function) noexcept {
    const __CFBundle* b = asBundle(bundle, function);
    const auto text = tv::stringText(name, function);
    if (!b || !text) return nullptr;
    return tv::guarded<void*>(nullptr, [&]() -> void* {
        const auto symbol = tv::utf8(*text);
        if (!symbol || symbol->find('\0') != std::string::npos) return nullptr;
        if (b->kind == BundleKind::Folder) {
            // Only code that was loaded is searched; nothing is loaded here.
            void* code = b->code.load(std::memory_order_acquire);
            return code ? tv::loader::resolveInLoaded(code, symbol->c_str(), kind) : nullptr;
        }
        return tv::loader::resolve(b->library, symbol->c_str(), kind);
    });
}

// The file URL of a path that may be missing; NULL for a missing one.
CFURLRef copyURL(const std::optional<std::string>& path, bool isDirectory) {
    if (!path) return nullptr;
    return tv::urls::createFileURL(*path, isDirectory);
}

// A URL of the bundle's folder, from what `pathOf` finds in it.
template <class F>
CFURLRef copyFolderURL(CFBundleRef bundle, const char* function, bool isDirectory, F&& pathOf) noexcept {
    const __CFBundle* b = asBundle(bundle, function);
    if (!b) return nullptr;
    return tv::guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        const Folder* folder = folderOf(b);
        if (!folder) return nullptr;
        return copyURL(pathOf(b, *folder), isDirectory);
    });
}

std::mutex& loadMutex() {
    static auto* mutex = new std::mutex;  // kept for the whole run
    return *mutex;
}

// Hands a new error saying why to the caller, when it asked for one.
void reportFailure(CFErrorRef* error, int code, const std::string& reason) noexcept {
    if (!error) return;
    *error = tv::guarded<CFErrorRef>(nullptr, [&]() -> CFErrorRef {
        const auto text = tv::utf16(reason);
        const CFStringRef description = tv::createString(text ? *text : u"The bundle's code cannot be loaded.");
        const void* keys[] = {kCFErrorLocalizedDescriptionKey};
        const void* values[] = {description};
        CFErrorRef made = CFErrorCreateWithUserInfoKeysAndValues(nullptr, kCFErrorDomainPOSIX, code, keys, values, 1);
        tv::release(description);
        return made;
    });
}

}  // namespace

TV_CONSTANT_STRING(kCFBundleIdentifierKey, "CFBundleIdentifier");
TV_CONSTANT_STRING(kCFBundleExecutableKey, "CFBundleExecutable");

namespace tv {

std::u16string bundles::describe(const CFRuntimeBase* base) {
    const auto* bundle = reinterpret_cast<const __CFBundle*>(base);
    switch (bundle->kind) {
        case BundleKind::System: return u"{identifier = " + std::u16string(bundle->identifier->text) + u"}";
        case BundleKind::MainProgram: return u"{main program}";
        case BundleKind::Folder: break;
    }
    const auto path = utf16(bundle->folder->path);
    return u"{path = " + (path ? *path : ascii16("?")) + u"}";
}

void bundles::finalize(CFRuntimeBase* base) {
    auto* bundle = reinterpret_cast<__CFBundle*>(base);
    if (bundle->folder) {
        BundleTable& table = bundleTable();
        std::lock_guard lock(table.mutex);
        const auto it = table.byPath.find(bundle->folder->path);
        if (it != table.byPath.end() && it->second == bundle) table.byPath.erase(it);
    }
    delete bundle->folder;
    deleteObject<__CFBundle>(base);
}

}  // namespace tv

extern "C" {

CFTypeID CFBundleGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kBundleTypeID;
}

CFBundleRef CFBundleGetMainBundle(void) {
    TV_COUNT_CALL();
    return &gMainBundle;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
    TV_COUNT_CALL();
    const auto text = tv::stringText(bundleID, __func__);
    if (!text) return nullptr;
    for (__CFBundle* bundle : kSystemBundles) {
        if (bundle->identifier->text == *text) return bundle;
    }
    return nullptr;
}

CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL) {
    TV_COUNT_CALL();
    if (!tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFBundleRef>(nullptr, [&]() -> CFBundleRef {
        const auto path = tv::urls::absoluteFilePath(bundleURL, __func__);
        if (!path) return nullptr;
        const auto real = tv::bundles::realFolderPath(*path);
        if (!real) return nullptr;
        return bundleAt(*real);
    });
}

CFArrayRef CFBundleCreateBundlesFromDirectory(CFAllocatorRef allocator, CFURLRef directoryURL,
                                              CFStringRef bundleType) {
    TV_COUNT_CALL();
    if (!tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFArrayRef>(nullptr, [&]() -> CFArrayRef {
        std::string suffix;
        if (bundleType) {
            const auto type = tv::stringText(bundleType, __func__);
            if (!type) return nullptr;
            const auto bytes = tv::utf8(*type);
            if (!bytes) return nullptr;
            if (!bytes->empty()) suffix = "." + *bytes;
        }
        const auto path = tv::urls::absoluteFilePath(directoryURL, __func__);
        if (!path) return nullptr;
        const auto folder = tv::bundles::realFolderPath(*path);
        if (!folder) return nullptr;
        const auto children = tv::bundles::childBundleFolders(*folder, suffix);
        if (!children) return nullptr;
        tv::ArrayBuilder builder(&kCFTypeArrayCallBacks, allocator);
        for (const std::string& child : *children) {
            const auto real = tv::bundles::realFolderPath(child);
            if (!real) continue;
            const CFBundleRef bundle = bundleAt(*real);
            try {
                builder.append(bundle);
            } catch (...) {
                tv::release(bundle);
                throw;
            }
            tv::release(bundle);
        }
        return builder.create();
    });
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
    TV_COUNT_CALL();
    return copyFolderURL(bundle, __func__, true,
                         [](const __CFBundle*, const Folder& folder) { return std::optional(folder.path); });
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
    TV_COUNT_CALL();
    return copyFolderURL(bundle, __func__, false,
                         [](const __CFBundle* b, const Folder& folder) -> std::optional<std::string> {
                             if (b->kind == BundleKind::MainProgram) {
                                 const std::string& program = mainProgram().executable;
                                 if (program.empty()) return std::nullopt;
                                 return program;
                             }
                             const auto name = tv::bundles::executableName(folder);
                             if (!name) return std::nullopt;
                             std::string path = tv::bundles::executablePath(folder, *name);
                             if (!tv::bundles::exists(path)) return std::nullopt;
                             return path;
                         });
}

CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle) {
    TV_COUNT_CALL();
    return copyFolderURL(bundle, __func__, true, [](const __CFBundle*, const Folder& folder) {
        return tv::bundles::partFolder(folder, "Frameworks");
    });
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
    TV_COUNT_CALL();
    return copyFolderURL(bundle, __func__, true, [](const __CFBundle*, const Folder& folder) {
        return tv::bundles::partFolder(folder, "Resources");
    });
}

CFURLRef CFBundleCopySupportFilesDirectoryURL(CFBundleRef bundle) {
    TV_COUNT_CALL();
    return copyFolderURL(bundle, __func__, true, [](const __CFBundle*, const Folder& folder) {
        return tv::bundles::partFolder(folder, "SharedSupport");
    });
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) {
    TV_COUNT_CALL();
    const __CFBundle* b = asBundle(bundle, __func__);
    if (!b) return nullptr;
    return tv::guarded<CFDictionaryRef>(nullptr, [&]() -> CFDictionaryRef {
        const Folder* folder = folderOf(b);
        return folder ? folder->info : nullptr;
    });
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
    TV_COUNT_CALL();
    const __CFBundle* b = asBundle(bundle, __func__);
    if (!b || !key) return nullptr;
    return tv::guarded<CFTypeRef>(nullptr, [&]() -> CFTypeRef {
        const Folder* folder = folderOf(b);
        if (!folder) return nullptr;
        const auto* info = tv::asType<__CFDictionary>(folder->info, tv::kDictionaryTypeID, __func__);
        const void* value = nullptr;
        if (!info || !info->table.find(key, &value)) return nullptr;
        return value;
    });
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
    TV_COUNT_CALL();
    const __CFBundle* b = asBundle(bundle, __func__);
    if (!b) return nullptr;
    if (b->kind == BundleKind::System) return b->identifier;
    return tv::guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        const Folder* folder = folderOf(b);
        return folder ? folder->identifier : nullptr;
    });
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) {
    TV_COUNT_CALL();
    const __CFBundle* b = asBundle(bundle, __func__);
    if (!b) return false;
    return b->kind != BundleKind::Folder || b->code.load(std::memory_order_acquire) != nullptr;
}

Boolean CFBundleLoadExecutableAndReturnError(CFBundleRef bundle, CFErrorRef* error) {
    TV_COUNT_CALL();
    if (error) *error = nullptr;
    __CFBundle* b = const_cast<__CFBundle*>(asBundle(bundle, __func__));
    if (!b) {
        reportFailure(error, EINVAL, "No bundle was given.");
        return false;
    }
    if (b->kind != BundleKind::Folder) return true;
    tv::bundles::LoadFailure failure{ENOMEM, "Out of memory while loading the bundle's code."};
    const bool loaded = tv::guarded<bool>(false, [&] {
        std::lock_guard lock(loadMutex());
        if (b->code.load(std::memory_order_acquire)) return true;
        void* code = tv::bundles::loadExecutable(*b->folder, failure);
        if (!code) return false;
        // Code is never unloaded: the bundle and its information stay.
        b->code.store(code, std::memory_order_release);
        tv::retain(b);
        try {
            keepUncounted(b);
            keepUncounted(b->folder->info);
        } catch (...) {
            // Only the tests' counts are off.
        }
        return true;
    });
    if (!loaded) reportFailure(error, failure.code, failure.reason);
    return loaded;
}

void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName) {
    TV_COUNT_CALL();
    return lookUp(bundle, symbolName, tv::loader::Kind::Data, __func__);
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) {
    TV_COUNT_CALL();
    return lookUp(bundle, functionName, tv::loader::Kind::Function, __func__);
}

}  // extern "C"
