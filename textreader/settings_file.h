// BM14B.CFG: the attribute table and the appearance settings.
#pragma once

namespace bm14b {

// True only when the whole file was read; sets NeedDefaults when the file
// cannot be opened or its appearance block is short.
bool LoadAppearance();
// True when the file was written in full.
bool SaveAppearance();

}  // namespace bm14b
