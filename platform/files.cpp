// DOS file services on plain names in the data directory (the current one
// unless Run chose another for a program with an archive). DOS names are
// case-insensitive, so a name that does not exist as written is looked up
// without regard to case (DATA.DAT opens as data.dat and the other way round).
//
// Handles are host descriptors without a buffer of our own: what FileWrite
// reports is what the host took, and a failing disk shows at the write, not
// at some later flush.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "platform/desktop.h"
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
// or the name as written. `entry`, when given, is set when the entry as
// written is no link, to what its stat said: that spares the caller a stat.
std::string Resolve(std::string_view name, struct stat* entry = nullptr, bool* known = nullptr) {
    const std::string& directory = TheMachine().options.dataDirectory;
    const std::string prefix = directory.empty() ? "" : directory + "/";
    std::string wanted(name);
    struct stat info;
    if (known) *known = false;
    if (::lstat((prefix + wanted).c_str(), &info) == 0) {
        if (entry && known && !S_ISLNK(info.st_mode)) *entry = info, *known = true;
        return prefix + wanted;
    }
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

// Opens without blocking (a FIFO swapped in after the check must not hang
// the program) and keeps the descriptor only for a regular file. The flag
// stays: on a regular file it changes nothing.
int OpenRegular(const std::string& path, int flags, struct stat& info) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int OpenRegular(const std::string& path, int flags) {
    struct stat info;
    return OpenRegular(path, flags, info);
}

int Store(int fd, bool readOnly = false, const struct stat* info = nullptr) {
    if (fd < 0) return -1;
    FileState& files = TheMachine().files;
    for (int i = 0; i < FileState::kHandles; ++i) {
        if (files.open[i] < 0) {
            files.open[i] = fd;
            files.readOnly[i] = readOnly && info;
            files.rewind[i] = false;
            files.device[i] = info ? uint64_t(info->st_dev) : 0;
            files.inode[i] = info ? uint64_t(info->st_ino) : 0;
            return FileState::kFirstHandle + i;
        }
    }
    ::close(fd);  // too many open files
    return -1;
}

int Descriptor(int handle) {
    int i = handle - FileState::kFirstHandle;
    if (i < 0 || i >= FileState::kHandles) return -1;
    return TheMachine().files.open[i];
}

// The descriptor of a handle about to read, write or tell its position.
int Positioned(int handle) {
    int fd = Descriptor(handle);
    if (fd < 0) return -1;
    bool& rewind = TheMachine().files.rewind[handle - FileState::kFirstHandle];
    if (rewind) {
        if (::lseek(fd, 0, SEEK_SET) != 0) return -1;
        rewind = false;
    }
    return fd;
}

int OpenExisting(std::string_view name, int flags) {
    if (!PlainName(name)) return -1;
    struct stat info;
    bool known = false;
    std::string path =
        IsArchiveElsewhere(name) ? TheMachine().options.archivePath : Resolve(name, &info, &known);
    if (!known && ::stat(path.c_str(), &info) != 0) return -1;
    if (!S_ISREG(info.st_mode)) return -1;
    const bool readOnly = flags == O_RDONLY;
    FileState& files = TheMachine().files;
    if (readOnly && files.kept.fd >= 0 && files.kept.device == uint64_t(info.st_dev) &&
        files.kept.inode == uint64_t(info.st_ino)) {
        // Still the same file: the descriptor kept at its close serves again.
        const int handle = Store(files.kept.fd, true, &info);
        files.kept.fd = -1;
        if (handle >= 0) files.rewind[handle - FileState::kFirstHandle] = true;
        return handle;
    }
    struct stat opened;
    const int fd = OpenRegular(path, flags, opened);
    return Store(fd, readOnly, &opened);
}

// Writes all of `count` bytes; false on any failure.
bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        count -= size_t(put);
    }
    return true;
}

}  // namespace

int FileOpenRead(std::string_view name) { return OpenExisting(name, O_RDONLY); }

int FileOpenReadWrite(std::string_view name) { return OpenExisting(name, O_RDWR); }

int FileCreate(std::string_view name) {
    if (!PlainName(name)) return -1;
    std::string path = Resolve(name);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return -1;
    return Store(OpenRegular(path, O_RDWR | O_CREAT | O_TRUNC));
}

int32_t FileRead(int handle, void* buffer, int32_t count) {
    int fd = Positioned(handle);
    if (fd < 0 || count < 0 || (!buffer && count > 0)) return -1;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t got = 0;
    while (got < count) {
        ssize_t n = ::read(fd, bytes + got, size_t(count - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return got > 0 ? got : -1;
        if (n == 0) break;
        got += int32_t(n);
    }
    return got;
}

int32_t FileWrite(int handle, const void* buffer, int32_t count) {
    int fd = Positioned(handle);
    if (fd < 0 || count < 0 || (!buffer && count > 0)) return -1;
    auto* bytes = static_cast<const uint8_t*>(buffer);
    int32_t put = 0;
    while (put < count) {
        ssize_t n = ::write(fd, bytes + put, size_t(count - put));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return put > 0 ? put : -1;  // the disk is full, a limit is reached
        put += int32_t(n);
    }
    return put;
}

bool FileSeek(int handle, int32_t position) {
    int fd = Descriptor(handle);
    if (fd < 0 || position < 0) return false;
    if (::lseek(fd, position, SEEK_SET) != position) return false;
    TheMachine().files.rewind[handle - FileState::kFirstHandle] = false;
    return true;
}

int32_t FileSize(int handle) {
    int fd = Descriptor(handle);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_size > INT32_MAX) return -1;
    return int32_t(info.st_size);
}

int32_t FilePosition(int handle) {
    int fd = Positioned(handle);
    if (fd < 0) return -1;
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    return position < 0 || position > INT32_MAX ? -1 : int32_t(position);
}

bool FileClose(int handle) {
    int fd = Descriptor(handle);
    if (fd < 0) return false;
    FileState& files = TheMachine().files;
    const int i = handle - FileState::kFirstHandle;
    files.open[i] = -1;
    if (files.readOnly[i]) {  // nothing written, nothing to report: kept for the next open
        if (files.kept.fd >= 0) ::close(files.kept.fd);
        files.kept = {fd, files.device[i], files.inode[i]};
        return true;
    }
    // A network or quota file system may report a failed write only here.
    return ::close(fd) == 0;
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

namespace {

// On the web the page writes every closed or renamed file through to the
// browser's storage; there an fsync would suspend the program until the
// storage answers, which never happens while the page unloads.
bool SyncFile(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return true;
#else
    return ::fsync(fd) == 0;
#endif
}

// A settings file that could not be written: one line on standard error
// (the program itself reports nothing), with the host's reason.
bool SaveFailed(std::string_view name, int error) {
    std::string file(name);
    Notice("save " + file, "cannot save " + file + ": " + std::strerror(error));
    return false;
}

}  // namespace

namespace {

// The file a save writes for `path`: itself, or what its links lead to. Only
// the user's own links are followed: a link of someone else's in a shared
// folder could send the save anywhere. false, with the reason, otherwise.
bool SaveTarget(std::string path, std::string& target, std::string& refusal) {
    for (int hop = 0; hop < 16; ++hop) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = path;
            return true;
        }
        if (info.st_uid != ::geteuid()) {
            refusal = "it is a link owned by someone else";
            return false;
        }
        std::string to(size_t(PATH_MAX), '\0');
        const ssize_t length = ::readlink(path.c_str(), to.data(), to.size());
        if (length <= 0 || size_t(length) >= to.size()) {
            refusal = "cannot read the link";
            return false;
        }
        to.resize(size_t(length));
        const size_t slash = path.rfind('/');
        path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    refusal = std::strerror(ELOOP);
    return false;
}

// The owner's, the group's or everyone's write permission, whichever applies
// to this user: the file's own say, which even root respects here.
bool WriteProtected(const struct stat& info) {
    if (info.st_uid == ::geteuid()) return !(info.st_mode & S_IWUSR);
    if (info.st_gid == ::getegid()) return !(info.st_mode & S_IWGRP);
    return !(info.st_mode & S_IWOTH);
}

// Saves of one folder take turns, between programs too: an advisory lock on
// the folder itself, held from reading the file again to the rename.
class FolderLock {
public:
    explicit FolderLock(const std::string& directory) {
#ifndef __EMSCRIPTEN__
        fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
#else
        (void)directory;
#endif
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // and the lock with it
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The record as the file at `path` holds it now, over `record`: false (and
// `record` as it was) when the file is missing or shorter.
bool ReadRecord(const std::string& path, uint8_t* record, int32_t count) {
    struct stat info;
    const int fd = OpenRegular(path, O_RDONLY, info);
    if (fd < 0) return false;
    std::string bytes(size_t(count), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got < bytes.size()) return false;
    std::memcpy(record, bytes.data(), bytes.size());
    return true;
}

struct Merge {
    const uint8_t* base;
    std::span<const uint8_t> fieldSizes;
};

bool Replace(std::string_view name, const void* bytes, int32_t count, const Merge* merge) {
    if (!PlainName(name) || count < 0 || (!bytes && count > 0)) return false;
    std::string target, refusal;
    if (!SaveTarget(Resolve(name), target, refusal)) {
        std::string file(name);
        Notice("save " + file, "cannot save " + file + ": " + refusal);
        return false;
    }
    struct stat info;
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        return SaveFailed(name, S_ISDIR(info.st_mode) ? EISDIR : EEXIST);
    }
    if (exists && WriteProtected(info)) {
        std::string file(name);
        Notice("save " + file, "not saving " + file + ": the file is write-protected");
        return false;
    }

    const std::string directory = FolderOf(target);
    FolderLock lock(directory);
    std::string record = count > 0 ? std::string(static_cast<const char*>(bytes), size_t(count)) : std::string();
    if (merge) {
        // What another run saved meanwhile stays, but for what this run changed.
        std::string now(record);
        if (ReadRecord(target, reinterpret_cast<uint8_t*>(now.data()), count)) {
            size_t at = 0;
            for (uint8_t size : merge->fieldSizes) {
                if (at + size > record.size()) break;
                if (std::memcmp(merge->base + at, record.data() + at, size) == 0) {
                    std::memcpy(record.data() + at, now.data() + at, size);
                }
                at += size;
            }
        }
    }

    // A fresh name, created exclusively: whatever another program planted
    // under a fixed name (a link, a stale file) is neither followed nor needed.
    std::string temporary = target + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return SaveFailed(name, errno);
    // The old file's permissions carry over; a new file gets the usual ones.
    mode_t mode = 0666;
    if (::stat(target.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
#ifndef __EMSCRIPTEN__
        // (emscripten's umask is 0777: its files would be nobody's.)
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
#endif
    }
    errno = 0;
    bool ok = ::fchmod(fd, mode) == 0 &&
              WriteAll(fd, reinterpret_cast<const uint8_t*>(record.data()), record.size()) && SyncFile(fd);
    int error = errno;
    ok = ::close(fd) == 0 && ok;
    if (!error) error = errno;
    if (ok) {
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return SaveFailed(name, error ? error : EIO);
    }
    // The rename itself reaches the disk with the directory.
    int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        SyncFile(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

bool FileReplace(std::string_view name, const void* bytes, int32_t count) {
    return Replace(name, bytes, count, nullptr);
}

bool FileReplaceChanged(std::string_view name, const void* base, const void* bytes, int32_t count,
                        std::span<const uint8_t> fieldSizes) {
    if (!base) return false;
    const Merge merge{static_cast<const uint8_t*>(base), fieldSizes};
    return Replace(name, bytes, count, &merge);
}

}  // namespace vpc
