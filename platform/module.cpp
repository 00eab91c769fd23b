/*
 * Turns a file name and a symbol name into an address, keeping one handle per file name in a
 * static map that nothing here closes, so addresses already given out stay usable.
 */
#include "platform/module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>

namespace vpc {

namespace {

void* OpenModule(const char* fileName, std::string& error) {
    std::error_code failed;
    // The link gives the executable's own path, so the search does not depend on the working
    // directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        error = "cannot find the program's folder";
        return nullptr;
    }
    const std::filesystem::path bin = program.parent_path();
    std::string tried;
    for (const std::filesystem::path& place : {bin / fileName, bin / VPC_MODULE_FROM_BIN / fileName}) {
        const std::string path = place.lexically_normal().string();
        // With an error code passed, a failed check counts as absent instead of throwing.
        if (!std::filesystem::exists(path, failed)) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        // Every symbol resolved now: a module that does not fit the program
        // fails here with the reason, not later in the middle of a run.
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
        // A file that exists but does not load ends the search; the second place is not tried.
        const char* why = ::dlerror();
        error = why ? why : "cannot load " + path;
        return nullptr;
    }
    error = std::string("no module ") + fileName + " (" + tried + ")";
    return nullptr;
}

}  // namespace

void* ModuleEntry(const char* fileName, const char* entry, std::string& error) {
    static std::map<std::string, void*> opened;
    // A new name starts as null and a failed open leaves it null, so the next call searches again.
    void*& module = opened[fileName];
    if (!module) module = OpenModule(fileName, error);
    if (!module) return nullptr;
    void* found = ::dlsym(module, entry);
    if (!found) error = std::string("the module ") + fileName + " has no " + entry;
    return found;
}

}  // namespace vpc
