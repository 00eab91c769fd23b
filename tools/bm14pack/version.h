// bm14pack's version: the project's version and, when it was built from a
// git checkout, its revision (empty otherwise); written at build time.
#pragma once

namespace bm14pack {

extern const char kVersion[];
extern const char kRevision[];

}  // namespace bm14pack
