// The archive as the readers use it: the directory loaded at start-up and
// members opened through the platform's file services.
#pragma once

#include <cstdint>
#include <string_view>

#include "archive/directory.h"

namespace archive {

// The module initialisation, run before the program's main body: fills
// Directory from BM14.DAT in the current directory. A missing or foreign
// archive (bad signature, count outside 0..100, directory cut short) ends the
// program with exit code 0 and no message, the screen untouched.
void LoadDirectory();

// Opens BM14.DAT for reading and positions `file` (a platform file handle) at
// the member's offset; returns its index (1..count). The caller reads
// Directory.entries[index].size bytes and closes the file. A missing member
// sets 80x25 text mode and ends the program with exit code 0 and no message.
uint16_t OpenMember(int& file, std::string_view name);

// The archive layer's one reset: the directory empty and the loaded article
// (archive/article.h) released.
void ResetArchive();

}  // namespace archive
