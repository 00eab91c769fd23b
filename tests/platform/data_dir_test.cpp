// Where an issue reader's files live: the current directory when it holds the
// archive (the DOS way), else the per-user data directory or --data-dir.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/platform_fixture.h"

using namespace vpc;
namespace fs = std::filesystem;

namespace {

std::string seen;  // what the program found: the archive's bytes, its printer

// Reads the archive, writes a file of its own.
int Reader(int, char**) {
    seen.clear();
    // A negative handle means the archive could not be opened; seen then holds the printer alone.
    int file = FileOpenRead("TEST.DAT");
    char bytes[16] = {};
    if (file >= 0) {
        seen.append(bytes, size_t(FileRead(file, bytes, sizeof bytes)));
        FileClose(file);
    }
    file = FileCreate("OWN.CFG");
    FileWrite(file, "cfg", 3);
    FileClose(file);
    seen += " printer " + TheMachine().options.printer;
    // Run gives 1 or 2 for its own errors in these tests, so 5 shows that the program itself ran
    // and its result was passed on.
    return 5;
}

class DataDirTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        home_ = dir_ / "home";
        fs::create_directory(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        fs::create_directory(dir_ / "work");
        fs::current_path(dir_ / "work");
    }
    void TearDown() override {
        const char* names[] = {"HOME", "XDG_DATA_HOME"};
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) ::setenv(names[i], saved_[i]->c_str(), 1);
            else ::unsetenv(names[i]);
        }
        ScratchDirTest::TearDown();
    }
    int RunReader(std::vector<std::string> args, std::string* err = nullptr) {
        ProgramInfo info;
        info.name = "reader";
        info.archive = "TEST.DAT";
        info.dataFolder = "readers-data";
        args.insert(args.begin(), "reader");
        args.push_back("--headless");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        seen = "not run";
        testing::internal::CaptureStderr();
        int code = vpc::Run(int(args.size()), argv.data(), Reader, info);
        std::string text = testing::internal::GetCapturedStderr();
        if (err) *err = text;
        return code;
    }
    static int Mode(const fs::path& path) {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }
    std::vector<std::optional<std::string>> saved_;
    fs::path home_;
};

}  // namespace

TEST_F(DataDirTest, ArchiveInTheCurrentDirectoryKeepsEverythingThere) {
    Spit("test.dat", "dos");  // found without regard to case
    EXPECT_EQ(RunReader({}), 5);
    EXPECT_EQ(seen, "dos printer LPT1.TXT");
    EXPECT_EQ(Slurp("OWN.CFG"), "cfg");
    // With the archive at hand, no per-user directory is made. The printer file also keeps its
    // bare name, where the per-user case below gives a full path.
    EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(DataDirTest, OtherwiseThePerUserDirectoryIsMadePrivateAndUsed) {
    const fs::path xdg = dir_ / "xdg";
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    fs::create_directories(xdg / "readers-data");
    Spit((xdg / "readers-data" / "TEST.DAT").string(), "user");
    EXPECT_EQ(RunReader({}), 5);
    EXPECT_EQ(seen, "user printer " + (xdg / "readers-data" / "LPT1.TXT").string());
    EXPECT_EQ(Slurp((xdg / "readers-data" / "OWN.CFG").string()), "cfg");
    EXPECT_TRUE(fs::is_empty(dir_ / "work"));

    // Without XDG_DATA_HOME (or with a relative one): ~/.local/share, made
    // with mode 0700 on the first start.
    for (const char* xdgValue : {"", "relative/dir"}) {
        ::setenv("XDG_DATA_HOME", xdgValue, 1);
        std::string err;
        EXPECT_EQ(RunReader({}, &err), 1) << xdgValue;
        EXPECT_EQ(seen, "not run");
        const fs::path data = home_ / ".local/share/readers-data";
        EXPECT_EQ(Mode(data), 0700);
        EXPECT_EQ(err.rfind("reader: no TEST.DAT in " + data.string() + " (looked in: " + data.string() + ", ", 0),
                  0u)
            << err;
        EXPECT_NE(err.find("share/readers-data)"), std::string::npos) << err;
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "work"));
}

TEST_F(DataDirTest, DataDirOptionChoosesTheDirectory) {
    Spit("TEST.DAT", "dos");  // --data-dir wins over the current directory
    fs::create_directory(dir_ / "mine");
    Spit((dir_ / "mine" / "TEST.DAT").string(), "mine");
    EXPECT_EQ(RunReader({"--data-dir", (dir_ / "mine").string(), "--printer", "P.TXT"}), 5);
    EXPECT_EQ(seen, "mine printer P.TXT");  // a printer file given stays as given
    EXPECT_EQ(Slurp((dir_ / "mine" / "OWN.CFG").string()), "cfg");
    // Both directories hold an archive, so this shows that the program's own files follow the
    // option too.
    EXPECT_FALSE(fs::exists("OWN.CFG"));

    // A missing directory is made; one that cannot be is an error.
    const fs::path made = dir_ / "new" / "dir";
    std::string err;
    // The option also takes its value after an equals sign. Both levels of the path are made, but
    // the new directory has no archive, hence 1.
    EXPECT_EQ(RunReader({"--data-dir=" + made.string()}, &err), 1);
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_NE(err.find("no TEST.DAT"), std::string::npos) << err;
    // TEST.DAT is a file here, so no directory can be made below it, and the message names the
    // part of the path in the way.
    EXPECT_EQ(RunReader({"--data-dir", "TEST.DAT/x"}, &err), 1);
    EXPECT_NE(err.find("TEST.DAT is not a directory"), std::string::npos) << err;
    // An empty value is refused with 2, not the 1 of a directory that fails.
    EXPECT_EQ(RunReader({"--data-dir="}, &err), 2);
    EXPECT_EQ(seen, "not run");
}

// A data directory that is a link to nothing: said and named, headless too,
// before the program runs (its saves would fail without a word).
TEST_F(DataDirTest, ADanglingLinkAsTheDataDirectoryIsNamed) {
    fs::create_directory_symlink(dir_ / "gone", dir_ / "data");
    const fs::path perUser = home_ / ".local" / "share";
    fs::create_directories(perUser);
    fs::create_directory_symlink(dir_ / "gone", perUser / "readers-data");
    fs::current_path(dir_);  // no archive here: the per-user directory is chosen
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--data-dir", (dir_ / "data").string()},
                                                  std::vector<std::string>{}}) {
        const std::string link = args.empty() ? (perUser / "readers-data").string() : (dir_ / "data").string();
        std::string err;
        EXPECT_EQ(RunReader(args, &err), 1);
        EXPECT_EQ(seen, "not run");
        EXPECT_EQ(err, "reader: no data directory: " + link + " is a link to " + (dir_ / "gone").string() +
                           ", which does not exist\n");
        EXPECT_FALSE(fs::exists(dir_ / "gone"));
    }
}
