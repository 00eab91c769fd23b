// BM14.KJL: the ten bookmarks as the 50 bytes of the shared bookmark block,
// nothing else; read at start-up and written at the normal end.
#pragma once

namespace bm14b {

// A file that cannot be opened or holds fewer than 50 bytes gives ten empty
// bookmarks; bytes after the 50th are ignored.
void ReadBookmarks();
// Replaces the file with the 50 bytes, whole or not at all; a failure is
// silent. A slot this run did not set is written as the file holds it now.
void WriteBookmarks();

}  // namespace bm14b
