/*
 * Turns bm14pack's arguments into one CommandLine, or into a sentence saying why they cannot be
 * used. ParseCommandLine picks the command from the first argument and hands the whole vector to
 * that command's parser, which reads from index 1. The parsers take an empty string in a field to
 * mean that it has not been given yet, and test for missing names last. Nothing is opened or
 * looked up on disk here.
 */
#include "tools/bm14pack/command_line.h"

namespace bm14pack {

namespace {

// A lone "-" counts as an ordinary argument, and so does an empty string, whose size is tested
// before its first character is read.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

bool ParseBuild(const std::vector<std::string>& args, CommandLine& line, std::string& problem) {
    for (size_t i = 1; i < args.size(); ++i) {
        // Compared before IsOption, which would otherwise refuse -o as unknown.
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) return problem = "-o needs a file name", false;
            // Takes the next argument as it stands, even one beginning with a dash, and steps past
            // it. A second -o replaces the first.
            line.output = args[++i];
        } else if (IsOption(args[i])) {
            return problem = "build: unknown option " + args[i], false;
        } else if (line.manifest.empty()) {
            line.manifest = args[i];
        } else {
            return problem = "build: unexpected argument " + args[i], false;
        }
    }
    if (line.manifest.empty()) return problem = "build needs a manifest", false;
    if (line.output.empty()) return problem = "build needs -o ARCHIVE", false;
    return true;
}

bool ParseExtract(const std::vector<std::string>& args, CommandLine& line, std::string& problem) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) return problem = "-o needs a file name", false;
            line.output = args[++i];
        } else if (args[i] == "--cp437") {
            line.literal = true;
        } else if (args[i] == "--text") {
            // --text and --raw set the same field, so the later of the two wins.
            line.reading = Reading::Text;
        } else if (args[i] == "--raw") {
            line.reading = Reading::Raw;
        } else if (IsOption(args[i])) {
            // Names are filled by position: "extract A B" gives archive A and member B, and a
            // third name is refused.
            return problem = "extract: unknown option " + args[i], false;
        } else if (line.archive.empty()) {
            line.archive = args[i];
        } else if (line.member.empty()) {
            line.member = args[i];
        } else {
            return problem = "extract: unexpected argument " + args[i], false;
        }
    }
    if (line.archive.empty()) return problem = "extract needs an archive and a member name", false;
    if (line.member.empty()) return problem = "extract needs a member name", false;
    return true;
}

// list and check: one archive.
bool ParseArchiveOnly(const std::vector<std::string>& args, CommandLine& line, std::string& problem) {
    // args[0] is the command word, so the message names list or check, whichever was typed. The
    // size tests come before args[1] and args[2] are read.
    if (args.size() > 2) return problem = args[0] + ": unexpected argument " + args[2], false;
    if (args.size() < 2 || args[1].empty()) return problem = args[0] + " needs an archive", false;
    line.archive = args[1];
    return true;
}

bool ParseContents(const std::vector<std::string>& args, CommandLine& line, std::string& problem) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json") {
            line.json = true;
        } else if (IsOption(args[i])) {
            return problem = "contents: unknown option " + args[i], false;
        } else if (line.archive.empty()) {
            line.archive = args[i];
        } else {
            return problem = "contents: unexpected argument " + args[i], false;
        }
    }
    if (line.archive.empty()) return problem = "contents needs an archive", false;
    return true;
}

bool ParseExport(const std::vector<std::string>& args, CommandLine& line, std::string& problem) {
    if (args.size() > 3) return problem = "export: unexpected argument " + args[3], false;
    if (args.size() < 3 || args[1].empty() || args[2].empty()) return problem = "export needs an archive and a folder", false;
    line.archive = args[1];
    line.directory = args[2];
    return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& problem) {
    // Drops what an earlier parse left behind, since the parsers treat a filled field as already
    // given.
    line = CommandLine{};
    if (args.empty()) return problem = "no command", false;
    const std::string& command = args[0];
    // The comma sets the command first and then returns the parser's result, so line.command is
    // right even when the arguments are refused.
    if (command == "build") return line.command = Command::Build, ParseBuild(args, line, problem);
    if (command == "extract") return line.command = Command::Extract, ParseExtract(args, line, problem);
    if (command == "list") return line.command = Command::List, ParseArchiveOnly(args, line, problem);
    if (command == "check") return line.command = Command::Check, ParseArchiveOnly(args, line, problem);
    if (command == "contents") return line.command = Command::Contents, ParseContents(args, line, problem);
    if (command == "export") return line.command = Command::Export, ParseExport(args, line, problem);
    if (command == "--help" || command == "-h") return line.command = Command::Help, true;
    if (command == "--version" || command == "-V") return line.command = Command::Version, true;
    return problem = "unknown command " + command, false;
}

}  // namespace bm14pack
