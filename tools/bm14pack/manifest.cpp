/*
 * Turns the text of an issue manifest into a checked list of entries, or into messages that name
 * file, line and column. ParseManifest cuts the text into lines and the lines into fields, then
 * tests each name with IsMemberName and against the entries kept so far, and each kind with
 * FindKind. A faulty line is reported and left out while reading goes on, so one run shows the
 * faults of the whole manifest. The entries keep the manifest's order, and each carries its line
 * and columns so that later steps can point back at it.
 */
#include "tools/bm14pack/manifest.h"

#include "archive/directory.h"
#include "cp437/utf8.h"
#include "tools/bm14pack/kinds.h"
#include "tools/bm14pack/pack.h"

namespace bm14pack {

namespace {

// Lower-case letters, the space and the dot are not in the set. Because the dot is missing, a
// second dot in a name is refused when the extension is checked.
bool IsNameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("_-$~!#%&'@^(){}").find(c) != std::string_view::npos;
}

// Counting '\r' as white space lets manifests with CR LF line ends through. '\n' is not needed, as
// the lines are already cut there.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Columns count characters (a malformed UTF-8 sequence as one).
int ColumnOf(std::string_view line, size_t byteOffset) {
    return 1 + int(cp437::Utf8Length(line.substr(0, byteOffset)));
}

// The text is a view into the manifest text, so a Field must not outlive it; ParseManifest copies
// what it keeps into strings.
struct Field {
    std::string_view text;
    int column;
};

}  // namespace

// The base and extension limits follow from the 8.3 form: 8 + 1 + 3 = 12 characters. "README"
// passes, "README." fails for its empty extension, ".TXT" for its empty base, and "A.B.C" because
// its extension "B.C" holds a dot.
bool IsMemberName(std::string_view name) {
    if (name.empty() || name.size() > size_t(archive::kNameCapacity)) return false;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos && (extension.empty() || extension.size() > 3)) return false;
    for (char c : base) {
        if (!IsNameCharacter(c)) return false;
    }
    for (char c : extension) {
        if (!IsNameCharacter(c)) return false;
    }
    return true;
}

bool ParseManifest(std::string_view text, const std::string& manifestName, std::vector<ManifestEntry>& entries,
                   std::vector<std::string>& errors) {
    entries.clear();
    // The caller's list may already hold messages; only those added from here on decide the
    // result.
    size_t errorsBefore = errors.size();
    auto error = [&](int line, int column, const std::string& what) {
        errors.push_back(manifestName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what);
    };

    // Editors that write a byte-order mark put it before the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNumber = 0;
    int members = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        // The content is a prefix of the line, so an offset in one is valid in the other, and
        // ColumnOf can take the whole line.
        std::string_view content = line.substr(0, line.find('#'));
        std::vector<Field> fields;
        size_t i = 0;
        while (i < content.size()) {
            while (i < content.size() && IsSpace(content[i])) ++i;
            if (i >= content.size()) break;
            size_t fieldStart = i;
            while (i < content.size() && !IsSpace(content[i])) ++i;
            fields.push_back({content.substr(fieldStart, i - fieldStart), ColumnOf(line, fieldStart)});
        }
        if (fields.empty()) continue;
        if (fields.size() < 3) {
            // Indexed by the number of fields found. Blank and comment lines have been skipped, so
            // the first text is there only to fill place 0.
            static const char* const kMissing[] = {"", "a kind and a source", "a source"};
            // Points just behind the last field. In "A.TXT text" the last character is at offset
            // 9, which gives column 11.
            int column = ColumnOf(line, content.find_last_not_of(" \t\r\v\f") + 1);
            error(lineNumber, column, std::string("missing ") + kMissing[fields.size()] + " after " +
                                          Quoted(fields.back().text) + " (expected NAME KIND SOURCE)");
            continue;
        }
        if (fields.size() > 3) {
            error(lineNumber, fields[3].column,
                  "unexpected " + Quoted(fields[3].text) + " after the source (expected NAME KIND SOURCE)");
            continue;
        }

        ++members;
        // Tests for equality so that the message comes once, at the first line too many, and not
        // again for each line after it. Lines with three fields count even when their name or kind
        // is refused.
        if (members == archive::kMaxEntries + 1) {
            error(lineNumber, fields[0].column,
                  "more than " + std::to_string(archive::kMaxEntries) + " members (the archive holds at most 100)");
        }
        ManifestEntry entry;
        entry.name = fields[0].text;
        entry.kind = fields[1].text;
        entry.source = fields[2].text;
        entry.line = lineNumber;
        entry.nameColumn = fields[0].column;
        entry.kindColumn = fields[1].column;
        entry.sourceColumn = fields[2].column;

        bool good = true;
        if (!IsMemberName(entry.name)) {
            error(lineNumber, entry.nameColumn,
                  "member name " + Quoted(entry.name) + " is not an upper-case 8.3 name of at most 12 characters");
            good = false;
        } else {
            // Compares with the kept entries only, so a name whose first line was refused is not
            // called a duplicate later.
            for (const ManifestEntry& other : entries) {
                if (other.name == entry.name) {
                    error(lineNumber, entry.nameColumn,
                          "duplicate member name " + Quoted(entry.name) + " (first on line " + std::to_string(other.line) +
                              ")");
                    good = false;
                    break;
                }
            }
        }
        if (!FindKind(entry.kind)) {
            std::string known;
            for (const MemberKind& kind : MemberKinds()) known += (known.empty() ? "" : ", ") + std::string(kind.name);
            error(lineNumber, entry.kindColumn, "unknown member kind " + Quoted(entry.kind) + " (known: " + known + ")");
            good = false;
        }
        if (good) entries.push_back(std::move(entry));
    }
    return errors.size() == errorsBefore;
}

}  // namespace bm14pack
