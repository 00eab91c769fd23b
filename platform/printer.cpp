// LPT1: a text output that takes lines and reports after each whether it went
// out. Destinations (--printer): FILE (appended, UTF-8), raw:FILE (the bytes
// a DOS printer gets), lp (the system spooler, one job per PrinterEndJob),
// none (a printer that is not ready).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cp437/cp437.h"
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

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Starts `lp` reading the job from a pipe; run directly, never through a shell.
bool StartLpJob(PrinterState& p) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    // A spooler that dies must fail the line, not kill the program.
    ::signal(SIGPIPE, SIG_IGN);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    char lp[] = "lp", quiet[] = "-s";
    char* argv[] = {lp, quiet, nullptr};
    pid_t pid = -1;
    int result = ::posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (result != 0) {
        ::close(fds[1]);
        return false;
    }
    p.lpPipe = fds[1];
    p.lpProcess = pid;
    return true;
}

// False when the spooler could not take the job.
bool FinishLpJob(PrinterState& p) {
    if (p.lpPipe < 0) return true;
    ::close(p.lpPipe);
    int status = 0;
    pid_t waited = ::waitpid(p.lpProcess, &status, 0);
    p.lpPipe = p.lpProcess = -1;
    return waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    case Destination::Lp:
        if (p.lpPipe < 0 && !StartLpJob(p)) return false;
        if (!WriteAll(p.lpPipe, cp437::ToUtf8(bytes))) {
            FinishLpJob(p);
            return false;
        }
        return true;
    case Destination::File:
    case Destination::Raw:
        if (!p.file) {
            if (path.empty()) return false;
            p.file = std::fopen(path.c_str(), "ab");
            if (!p.file) return false;
        }
        {
            std::string out = kind == Destination::File ? cp437::ToUtf8(bytes) : bytes;
            bool ok = std::fwrite(out.data(), 1, out.size(), p.file) == out.size() &&
                      std::fflush(p.file) == 0;
            if (!ok) std::clearerr(p.file);
            return ok;
        }
    }
    return false;
}

void PrinterEndJob() {
    PrinterState& p = TheMachine().printer;
    FinishLpJob(p);
    if (p.file) std::fflush(p.file);
}

}  // namespace vpc
