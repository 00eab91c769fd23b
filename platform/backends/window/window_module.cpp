// The window backend's loader: the module with SDL2 is opened only when a
// window is to open, so that a headless or terminal run starts without
// SDL2 and the libraries it pulls in.
#include <string>

#include "platform/backend.h"
#include "platform/module.h"

namespace vpc {

Backend* CreateWindowBackend(const Options& options, std::string& error) {
    using Create = Backend* (*)(const Options&, std::string&);
    auto create = reinterpret_cast<Create>(ModuleEntry("vpc-window.so", "vpc_CreateWindowBackend", error));
    return create ? create(options, error) : nullptr;
}

}  // namespace vpc

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer: the host libraries that SDL opens at run time keep
// buffers it cannot see from a module opened at run time itself (D-Bus when
// a window cannot open, Xlib's at the end). Not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libX11.so\n"; }
#endif
