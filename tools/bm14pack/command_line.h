// bm14pack's command line, read whole before anything is done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bm14pack {

enum class Command : uint8_t { Build, List, Extract, Check, Contents, Export, Help, Version };
// How extract reads a member: as the catalogue names it, as an article, or
// as its bytes.
enum class Reading : uint8_t { ByCatalogue, Text, Raw };

struct CommandLine {
    Command command = Command::Help;
    std::string manifest;  // build
    std::string archive;   // list, extract, check, contents, export
    std::string directory;  // export
    bool json = false;      // contents --json
    std::string member;    // extract
    std::string output;    // -o: build's archive, extract's file ("" standard output)
    bool literal = false;  // extract --cp437
    Reading reading = Reading::ByCatalogue;
};

// The arguments after the program's name. False with what is wrong in
// `problem` (said before the usage, exit status 2).
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& problem);

}  // namespace bm14pack
