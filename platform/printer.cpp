// LPT1: a text output that takes lines and reports after each whether it went
// out. Destinations (--printer): FILE (appended, UTF-8), raw:FILE (the bytes
// a DOS printer gets), lp (the system spooler, one job per PrinterEndJob),
// none (a printer that is not ready).
//
// Nothing here waits for the destination: a FIFO nobody reads or a spooler
// that stalls is a printer that is not ready, and the program goes on.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "cp437/cp437.h"
#include "platform/desktop.h"
#include "platform/machine.h"

extern char** environ;

namespace vpc {

namespace {

enum class Destination { File, Raw, Lp, None };

Destination Kind(const std::string& printer, std::string& path) {
    if (printer == "none") return Destination::None;
    if (printer == "lp") return Destination::Lp;
    if (printer.rfind("raw:", 0) == 0) {
        path = printer.substr(4);
        return Destination::Raw;
    }
    path = printer.empty() ? "LPT1.TXT" : printer;
    return Destination::File;
}

// Without blocking: a destination that cannot take it all now fails the
// line. errno tells why (EAGAIN: it is busy).
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EAGAIN;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// A line for a terminal: every byte as the terminal screen shows it (control
// bytes as their code page glyphs, 0 as a space), so that an article cannot
// send the terminal sequences of its own.
std::string ForTerminal(std::string_view line) {
    std::string out;
    for (unsigned char byte : line) cp437::AppendUtf8(out, byte ? cp437::HungarianReading(byte) : U' ');
    return out + "\r\n";
}

void Reap(PrinterState& p) {
    for (int& pid : p.spoolers) {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) != 0) pid = -1;
    }
}

void LetGo(PrinterState& p, int pid) {
    if (pid <= 0) return;
    for (int& slot : p.spoolers) {
        if (slot < 0) {
            slot = pid;
            return;
        }
    }
}

// The job goes to the spooler as it stands: the pipe closes.
void HandOver(PrinterState& p) {
    ::close(p.lpPipe);
    LetGo(p, p.lpProcess);
    p.lpPipe = p.lpProcess = -1;
    p.pending.clear();
    p.jobComplete = false;
}

// Gives the spooler what it takes now; a complete job that is all out is
// handed over.
void Feed(PrinterState& p) {
    if (p.lpPipe < 0) return;
    while (!p.pending.empty()) {
        ssize_t n = ::write(p.lpPipe, p.pending.data(), p.pending.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {  // the spooler went away: the rest of the job is lost
            if (n < 0 && errno == EPIPE) Notice("print lp ended", "lp ended before it took the whole print job");
            p.jobFailed = !p.jobComplete;
            HandOver(p);
            return;
        }
        p.pending.erase(0, size_t(n));
    }
    if (p.pending.empty() && p.jobComplete) HandOver(p);
}

// Starts `lp` reading the job from a pipe; run directly, never through a shell.
bool StartLpJob(PrinterState& p) {
#ifdef __EMSCRIPTEN__
    (void)p;
    return false;  // a page starts no programs: no spooler, not ready
#else
    Reap(p);
    bool room = false;
    for (int pid : p.spoolers) room = room || pid < 0;
    if (!room) return false;  // spoolers that never end: not ready
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    // The spooler starts with the signals the program ignores as they were.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    char lp[] = "lp", quiet[] = "-s";
    char* argv[] = {lp, quiet, nullptr};
    pid_t pid = -1;
    int result = ::posix_spawnp(&pid, "lp", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (result != 0) {
        ::close(fds[1]);
        if (result == ENOENT) {
            Notice("print lp", "printer lp not found");
        } else {
            Notice("print lp", std::string("cannot start lp: ") + std::strerror(result));
        }
        return false;
    }
    p.lpPipe = fds[1];
    p.lpProcess = pid;
    p.pending.clear();
    p.jobComplete = false;
    return true;
#endif
}

bool LpWriteLine(PrinterState& p, const std::string& bytes) {
    Feed(p);
    if (p.jobFailed) return false;
    if (p.lpPipe >= 0 && p.jobComplete) return false;  // still busy with the last job
    if (p.lpPipe < 0 && !StartLpJob(p)) return false;
    std::string out = cp437::ToUtf8(bytes);
    if (p.pending.size() + out.size() > PrinterState::kPendingLimit) {
        p.jobFailed = true;  // the spooler stalls
        return false;
    }
    p.pending += out;
    Feed(p);
    if (p.jobFailed) return false;
    Notice("print lp", "printed, handed to lp");
    return true;
}

}  // namespace

bool PrinterWriteLine(std::string_view line) {
    Machine& m = TheMachine();
    PrinterState& p = m.printer;
    std::string path;
    Destination kind = Kind(m.options.printer, path);
    std::string bytes(line);
    bytes += "\r\n";
    switch (kind) {
    case Destination::None: return false;
    case Destination::Lp: return LpWriteLine(p, bytes);
    case Destination::File:
    case Destination::Raw:
        if (p.fd < 0) {
            if (path.empty()) return false;
            // A FIFO without a reader fails here at once instead of waiting.
            p.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
            if (p.fd < 0) {
                int error = errno;
                if (!p.jobNoticed) {
                    p.jobNoticed = true;
                    Notice("print " + path, "cannot print to " + FullPath(path) + ": " + std::strerror(error));
                }
                return false;
            }
        }
        const std::string out = ::isatty(p.fd) ? ForTerminal(line)
                                : kind == Destination::File ? cp437::ToUtf8(bytes)
                                                            : bytes;
        if (!WriteAll(p.fd, out)) {
            // Busy is not ready; a reader gone (EPIPE) or a full disk is said once.
            const int error = errno;
            if (error != EAGAIN && error != EWOULDBLOCK) {
                Notice("print failed " + path, "cannot print to " + FullPath(path) + ": " + std::strerror(error));
            }
            return false;
        }
        if (!p.jobNoticed) {
            p.jobNoticed = true;
            Notice("print " + path, "printed to " + FullPath(path));
        }
        return true;
    }
    return false;
}

void PrinterEndJob() {
    PrinterState& p = TheMachine().printer;
    if (p.lpPipe >= 0) {
        p.jobComplete = true;
        Feed(p);
    }
    p.jobFailed = false;
    p.jobNoticed = false;
}

void PrinterPump() {
    PrinterState& p = TheMachine().printer;
    Feed(p);
    Reap(p);
}

void PrinterFinish(double seconds) {
    PrinterState& p = TheMachine().printer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (p.lpPipe >= 0 && !p.pending.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd out{p.lpPipe, POLLOUT, 0};
        ::poll(&out, 1, int(left.count()));
        Feed(p);
    }
    if (p.lpPipe >= 0) HandOver(p);
    Reap(p);
}

void PrinterCloseLeftovers(PrinterState& p) {
    if (p.fd >= 0) ::close(p.fd);
    p.fd = -1;
    if (p.lpPipe >= 0) HandOver(p);
    Reap(p);  // the others end on their own
}

}  // namespace vpc
