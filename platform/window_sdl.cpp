// The SDL2 window backend (being written).
#include "backend.h"

namespace vpc {

Backend* CreateWindowBackend(const Options&, std::string& error) {
    error = "the window backend is not ready yet";
    return nullptr;
}

}  // namespace vpc
