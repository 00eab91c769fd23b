// bm14pack's work: building an archive from a manifest, listing, extracting
// and checking one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cp437/utf8.h"
#include "archive/directory.h"
#include "archive/line_splitter.h"
#include "magazine/pcx_format.h"

namespace bm14pack {

inline constexpr int kArticleLineLimit = archive::kPlainLineCapacity;  // what the readers show of a line
inline constexpr int kArticleMaxLines = archive::kMaxArticleLines;     // what the loader's 16-bit count holds
inline constexpr int kPictureMaxWidth = 640, kPictureMaxHeight = 480;  // mode 101h
inline constexpr int kInlineColours = magazine::kArticlePictureColours;    // palette entries 160..230
inline constexpr int kInlineMaxWidth = magazine::kArticlePictureMaxWidth;  // the viewer's 5,124-byte strip buffer
inline constexpr int kInlineMaxHeight = 16 * magazine::kArticlePictureStripRows;  // the viewer's 16 text rows

// An article's UTF-8 text as its member: code page 437 (ő as ô, ű as û,
// Ő as Ö, Ű as Ü), every line scrambled and ended by CR LF. Errors name
// sourceName:line:column.
bool ConvertArticle(std::string_view utf8, const std::string& sourceName, std::vector<uint8_t>& member,
                    std::string& error);
void AppendScrambledLine(std::string_view plain, std::vector<uint8_t>& out);

// The lines of an article member as the readers split them, unscrambled
// whole (up to 255 stored bytes a line), in code page 437.
std::vector<std::string> ArticleLines(const std::vector<uint8_t>& member);

using Member = archive::ArchiveMember;
// Header, directory and members in the order given.
inline std::vector<uint8_t> WriteArchive(const std::vector<Member>& members) { return archive::EncodeArchive(members); }

// Reads the manifest and compiles every member. Every problem is added to
// errors; the result is only meaningful when errors stay empty. sources
// receives the path of every source named (for build dependencies).
bool BuildFromManifest(const std::string& manifestPath, std::vector<uint8_t>& archive,
                       std::vector<std::string>& errors, std::vector<std::string>* sources = nullptr);

// A whole archive in memory, its directory read as the readers read it.
struct LoadedArchive {
    std::vector<uint8_t> bytes;
    archive::ArchiveDirectory directory;
    archive::DirectoryStatus status = archive::DirectoryStatus::BadSignature;
    std::vector<uint8_t> Member(uint16_t index) const;
};
bool LoadArchiveFile(const std::string& path, LoadedArchive& archive, std::string& error);
std::string DescribeStatus(archive::DirectoryStatus status);

// The problems `bm14pack check` reports: structure first, then every member
// the readers name. Empty when the archive is good.
std::vector<std::string> CheckArchive(const std::vector<uint8_t>& file);

// Offsets and sizes are signed 32-bit: the most an archive can be, and so
// the most one member (behind the header and its one entry) can be.
inline constexpr int64_t kMaxArchiveBytes = 0x7FFFFFFF;
inline constexpr int64_t kMaxMemberBytes = kMaxArchiveBytes - archive::kHeaderSize - archive::kEntrySize;

// Reads the regular file at `path` whole. Anything else (a directory, a FIFO,
// a device) and a file of more than `limit` bytes are refused before a byte
// is read, so that nothing waits on a pipe or reads without end. On failure
// `problem` says why, to follow the file's name: "is a directory, not a
// regular file", "cannot be read (No such file or directory)".
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& problem,
                   int64_t limit = kMaxArchiveBytes);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// Puts `bytes` at `path` in one step: they go to a new file made exclusively
// beside it, reach the disk, and then take the name, so that the old archive
// stays whole until the new one is; SIGINT, SIGTERM or SIGHUP meanwhile
// remove the new file before they end the program. `path` must be a regular
// file or absent; a symbolic link of this user is followed to the regular
// file it names, which is replaced (the link stays). Anything else, and a
// link of another user, is refused with a message in `error`.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

using cp437::Printable;
// Printable(text) in double quotes.
std::string Quoted(std::string_view text);

}  // namespace bm14pack
