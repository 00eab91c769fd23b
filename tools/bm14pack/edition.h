// The issue as a static web site (`bm14pack export ARCHIVE FOLDER`): an
// index with the table of contents, a page per article (its lines as the
// magazine sets them, its pictures at their places), per picture item and
// per title picture, previous and next links, and a search page that works
// in the browser alone.
#pragma once

#include <string>

#include "tools/bm14pack/pack.h"

namespace bm14pack {

// Writes the site into `folder` (made when missing; files of the same names
// replaced). When the folder holds bm14font.woff2 (tools/webfont), the
// articles are set in it. False with the reason in `error`.
bool ExportEdition(const LoadedArchive& archive, const std::string& folder, std::string& error);

}  // namespace bm14pack
