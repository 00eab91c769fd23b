// BM14.KJL: the ten bookmarks, read at start-up and written at the normal end.
#pragma once

namespace bm14b {

void ReadBookmarks();
void WriteBookmarks();

}  // namespace bm14b
