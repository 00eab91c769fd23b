// Builds without SDL2 have the headless backend only.
#include "platform/backend.h"

namespace vpc {

Backend* CreateWindowBackend(const Options&, std::string& error) {
    error = "this build has no window backend";
    return nullptr;
}

}  // namespace vpc
