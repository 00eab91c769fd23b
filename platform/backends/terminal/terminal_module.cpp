// The terminal backend's loader: the module with libtermkey, libchafa (and
// GLib under it) and libunibilium is opened only when the program runs in a
// terminal, so that a headless or window run starts without them.
#include <string>

#include "platform/backend.h"
#include "platform/module.h"

namespace vpc {

Backend* CreateTerminalBackend(const Options& options, std::string& error) {
    using Create = Backend* (*)(const Options&, std::string&);
    auto create = reinterpret_cast<Create>(ModuleEntry("vpc-terminal.so", "vpc_CreateTerminalBackend", error));
    return create ? create(options, error) : nullptr;
}

}  // namespace vpc
