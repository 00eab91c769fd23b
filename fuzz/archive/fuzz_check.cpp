// bm14pack check on any archive: the directory as the bytes come, and each
// member the readers name checked from bytes of any shape (pictures through
// the one PCX run decoder). Every finding is a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/directory.h"
#include "magazine/catalogue.h"
#include "tools/bm14pack/pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    bm14pack::CheckArchive(file);

    // The first byte picks a member of the issue; the rest is its content.
    if (size < 1) return 0;
    static const std::vector<magazine::IssueMember> members = magazine::IssueMembers();
    const magazine::IssueMember& member = members[data[0] % members.size()];
    const std::vector<uint8_t> archive = archive::EncodeArchive({{member.name, {data + 1, data + size}}});
    const std::vector<std::string> problems = bm14pack::CheckArchive(archive);
    if (problems.size() < members.size() - 1) std::abort();  // every other member is missing
    return 0;
}
