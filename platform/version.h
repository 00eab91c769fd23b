// The version of the programs: the project's version and, when they were
// built from a git checkout, its revision (empty otherwise).
#pragma once

namespace vpc {

extern const char kVersion[];
extern const char kRevision[];

}  // namespace vpc
