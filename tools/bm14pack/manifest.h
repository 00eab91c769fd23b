// The issue manifest: one member a line, "NAME KIND SOURCE" separated by
// white space, '#' starting a comment; members in archive order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bm14pack {

struct ManifestEntry {
    std::string name;
    std::string kind;
    std::string source;  // as written, relative to the manifest's folder
    int line = 0;
    int nameColumn = 0, kindColumn = 0, sourceColumn = 0;  // 1-based, in characters
};

// Parses the manifest text; `manifestName` prefixes every message as
// "NAME:LINE:COLUMN: what". Checks the fields, the names (upper-case 8.3, at
// most 12 characters, unique), the kinds and the member count (at most 100).
// Returns false when there are errors; entries holds the lines that parsed.
bool ParseManifest(std::string_view text, const std::string& manifestName, std::vector<ManifestEntry>& entries,
                   std::vector<std::string>& errors);

// True for an upper-case DOS 8.3 name: 1..8 characters, optionally "." and 1..3 more.
bool IsMemberName(std::string_view name);

}  // namespace bm14pack
