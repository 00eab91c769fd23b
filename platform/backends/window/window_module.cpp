// The window backend's loader: the module with SDL2 is opened only when a
// window is to open, so that a headless or terminal run starts without
// SDL2 and the libraries it pulls in.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "platform/backend.h"

namespace vpc {

namespace {

constexpr const char* kModuleName = "vpc-window.so";

// Beside the program (a build's bin folder), then the installed module
// directory relative to the program's.
void* OpenModule(std::string& error) {
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        error = "cannot find the program's folder";
        return nullptr;
    }
    const std::filesystem::path bin = program.parent_path();
    std::string tried;
    for (const std::filesystem::path& place : {bin / kModuleName, (bin / VPC_MODULE_FROM_BIN / kModuleName)}) {
        const std::string path = place.lexically_normal().string();
        if (!std::filesystem::exists(path, failed)) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        // Every symbol resolved now: a module that does not fit the program
        // fails here with the reason, not later in the middle of a run.
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
        const char* why = ::dlerror();
        error = why ? why : "cannot load " + path;
        return nullptr;
    }
    error = "no window module (" + tried + ")";
    return nullptr;
}

}  // namespace

Backend* CreateWindowBackend(const Options& options, std::string& error) {
    static void* module = nullptr;
    if (!module) module = OpenModule(error);
    if (!module) return nullptr;
    using Create = Backend* (*)(const Options&, std::string&);
    auto create = reinterpret_cast<Create>(::dlsym(module, "vpc_CreateWindowBackend"));
    if (!create) {
        error = "the window module has no entry point";
        return nullptr;
    }
    return create(options, error);
}

}  // namespace vpc

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer: the host libraries that SDL opens at run time keep
// buffers it cannot see from a module opened at run time itself (D-Bus when
// a window cannot open, Xlib's at the end). Not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libX11.so\n"; }
#endif
