// The manifest parser on arbitrary text: every entry it accepts is a valid,
// unique member name with a known kind, and never more than 100.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tools/bm14pack/kinds.h"
#include "tools/bm14pack/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<bm14pack::ManifestEntry> entries;
    std::vector<std::string> errors;
    bool ok = bm14pack::ParseManifest(text, "fuzz.txt", entries, errors);
    if (ok != errors.empty()) std::abort();
    std::set<std::string> names;
    for (const bm14pack::ManifestEntry& e : entries) {
        if (!bm14pack::IsMemberName(e.name) || !FindKind(e.kind) || e.source.empty()) std::abort();
        if (!names.insert(e.name).second) std::abort();
    }
    if (ok && entries.size() > 100) std::abort();
    for (const std::string& e : errors) {
        if (e.rfind("fuzz.txt:", 0) != 0) std::abort();
    }
    return 0;
}
