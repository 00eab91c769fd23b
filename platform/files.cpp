// DOS file services on plain names in the data directory (the current one
// unless Run chose another for an issue reader). DOS names are
// case-insensitive, so a name that does not exist as written is looked up
// without regard to case (BM14.DAT opens as bm14.dat and the other way round).
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/machine.h"

namespace vpc {

namespace {

bool PlainName(std::string_view name) {
    if (name.empty() || name.size() > 12) return false;
    if (name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The path of `name` in the data directory: an existing entry matching it,
// or the name as written.
std::string Resolve(std::string_view name) {
    const std::string& directory = TheMachine().options.dataDirectory;
    const std::string prefix = directory.empty() ? "" : directory + "/";
    std::string wanted(name);
    struct stat info;
    if (::lstat((prefix + wanted).c_str(), &info) == 0) return prefix + wanted;
    std::string found = wanted;
    if (DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            if (::strcasecmp(entry->d_name, wanted.c_str()) == 0) {
                found = entry->d_name;
                break;
            }
        }
        ::closedir(dir);
    }
    return prefix + found;
}

// The archive opens from where Run found it when the data directory has none.
bool IsArchiveElsewhere(std::string_view name) {
    const Options& options = TheMachine().options;
    return !options.archivePath.empty() && name.size() == options.archiveName.size() &&
           ::strncasecmp(name.data(), options.archiveName.c_str(), name.size()) == 0;
}

int Store(std::FILE* file) {
    if (!file) return -1;
    FileState& files = TheMachine().files;
    for (int i = 0; i < FileState::kHandles; ++i) {
        if (!files.open[i]) {
            files.open[i] = file;
            files.lastWasWrite[i] = false;
            return FileState::kFirstHandle + i;
        }
    }
    std::fclose(file);  // too many open files
    return -1;
}

int Slot(int handle) {
    int i = handle - FileState::kFirstHandle;
    if (i < 0 || i >= FileState::kHandles || !TheMachine().files.open[i]) return -1;
    return i;
}

int OpenExisting(std::string_view name, const char* mode) {
    if (!PlainName(name)) return -1;
    std::string path = IsArchiveElsewhere(name) ? TheMachine().options.archivePath : Resolve(name);
    if (!IsRegularFile(path)) return -1;
    return Store(std::fopen(path.c_str(), mode));
}

// C streams need a positioning call between reading and writing.
std::FILE* Switch(int slot, bool write) {
    FileState& files = TheMachine().files;
    std::FILE* file = files.open[slot];
    if (files.lastWasWrite[slot] != write) {
        std::fseek(file, 0, SEEK_CUR);
        files.lastWasWrite[slot] = write;
    }
    return file;
}

}  // namespace

int FileOpenRead(std::string_view name) { return OpenExisting(name, "rb"); }

int FileOpenReadWrite(std::string_view name) { return OpenExisting(name, "r+b"); }

int FileCreate(std::string_view name) {
    if (!PlainName(name)) return -1;
    std::string path = Resolve(name);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return -1;
    return Store(std::fopen(path.c_str(), "w+b"));
}

int32_t FileRead(int handle, void* buffer, int32_t count) {
    int slot = Slot(handle);
    if (slot < 0 || count < 0 || (!buffer && count > 0)) return -1;
    std::FILE* file = Switch(slot, false);
    size_t got = std::fread(buffer, 1, size_t(count), file);
    if (std::ferror(file)) {
        std::clearerr(file);
        return -1;
    }
    return int32_t(got);
}

int32_t FileWrite(int handle, const void* buffer, int32_t count) {
    int slot = Slot(handle);
    if (slot < 0 || count < 0 || (!buffer && count > 0)) return -1;
    std::FILE* file = Switch(slot, true);
    size_t put = std::fwrite(buffer, 1, size_t(count), file);
    if (put != size_t(count) || std::fflush(file) != 0) {
        std::clearerr(file);
        return put == 0 ? -1 : int32_t(put);
    }
    return int32_t(put);
}

bool FileSeek(int handle, int32_t position) {
    int slot = Slot(handle);
    if (slot < 0 || position < 0) return false;
    return std::fseek(TheMachine().files.open[slot], position, SEEK_SET) == 0;
}

int32_t FileSize(int handle) {
    int slot = Slot(handle);
    if (slot < 0) return -1;
    std::FILE* file = TheMachine().files.open[slot];
    std::fflush(file);
    struct stat info;
    if (::fstat(::fileno(file), &info) != 0 || info.st_size > INT32_MAX) return -1;
    return int32_t(info.st_size);
}

int32_t FilePosition(int handle) {
    int slot = Slot(handle);
    if (slot < 0) return -1;
    long position = std::ftell(TheMachine().files.open[slot]);
    return position < 0 || position > INT32_MAX ? -1 : int32_t(position);
}

bool FileClose(int handle) {
    int slot = Slot(handle);
    if (slot < 0) return false;
    std::FILE*& file = TheMachine().files.open[slot];
    bool ok = std::fclose(file) == 0;
    file = nullptr;
    return ok;
}

bool FileRename(std::string_view from, std::string_view to) {
    if (!PlainName(from) || !PlainName(to)) return false;
    std::string source = Resolve(from);
    if (!IsRegularFile(source)) return false;
    std::string target = Resolve(to);
    struct stat info;
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
    return std::rename(source.c_str(), target.c_str()) == 0;
}

bool FileDelete(std::string_view name) {
    if (!PlainName(name)) return false;
    std::string path = Resolve(name);
    if (!IsRegularFile(path)) return false;
    return std::remove(path.c_str()) == 0;
}

bool FileExists(std::string_view name) {
    if (!PlainName(name)) return false;
    return IsRegularFile(IsArchiveElsewhere(name) ? TheMachine().options.archivePath : Resolve(name));
}

void ReportUnusableArchive() { TheMachine().archiveUnusable = true; }

std::string DataPath(std::string_view name) {
    const std::string& directory = TheMachine().options.dataDirectory;
    return directory.empty() ? std::string(name) : directory + "/" + std::string(name);
}

}  // namespace vpc
