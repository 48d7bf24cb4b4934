/*
 * Starts a program through a double fork. The first child makes a new session, forks the process
 * that becomes the program, reports that pid through one pipe and exits at once. The caller
 * therefore reaps only that first child, and the program is left with no parent waiting on it. A
 * second close-on-exec pipe tells the caller whether exec worked: it reaches end of file unread on
 * success and carries errno on failure.
 */
#include "platform/detached_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/unique_fd.h"

namespace tessor::platform {

namespace {

struct TPipe {
    TUniqueFd Read, Write;
};

TPipe MakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    return {TUniqueFd(fds[0]), TUniqueFd(fds[1])};
}

// Reads exactly size bytes unless the writer closes first; returns the count.
size_t ReadFully(int fd, void* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void WriteQuietly(int fd, const void* data, size_t size) {
    while (::write(fd, data, size) < 0 && errno == EINTR) {
    }
}

// In the started process, between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeProgram(const char* program, char* const argv[], const char* logPath, int execFailFd) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) ::signal(sig, SIG_DFL);
    const int devNull = ::open("/dev/null", O_RDWR);
    // O_NOFOLLOW refuses a symlink at the log path; when the open fails, output goes to /dev/null
    // instead.
    int log = ::open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
    if (log < 0) log = devNull;
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    if (log >= 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
    }
    // Only descriptors above standard error are closed, so one that open() placed on 0..2 and that
    // was just installed there stays open.
    if (log > STDERR_FILENO && log != devNull) ::close(log);
    if (devNull > STDERR_FILENO) ::close(devNull);
    if (::chdir("/") != 0) {
        // Not fatal: the service finds its files from its own path.
    }
    ::execv(program, argv);
    // errno is saved first because the write may change it; 127 is the exit status only of a child
    // whose exec failed.
    const int error = errno;
    WriteQuietly(execFailFd, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

pid_t SpawnDetached(const std::string& program, const std::string& logPath) {
    TPipe pidPipe = MakePipe();    // the intermediate child reports the final pid
    TPipe execPipe = MakePipe();   // closes unread on a successful exec, carries errno otherwise
    std::string programCopy = program;
    // execv takes mutable char*, hence the copy of program.
    char* const argv[] = {programCopy.data(), nullptr};

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error(std::string("cannot start a process: ") + std::strerror(errno));
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) BecomeProgram(programCopy.c_str(), argv, logPath.c_str(), execPipe.Write.Get());
        // Even a -1 from a failed fork is written; the caller treats any pid <= 0 as a failure.
        WriteQuietly(pidPipe.Write.Get(), &grandchild, sizeof grandchild);
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    // The caller's own write ends are closed first; otherwise the read of execPipe could never see
    // end of file and would block.
    pidPipe.Write.Reset();
    execPipe.Write.Reset();
    int status = 0;
    // Reaping the intermediate child here leaves no zombie behind.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t started = -1;
    if (ReadFully(pidPipe.Read.Get(), &started, sizeof started) != sizeof started || started <= 0)
        throw std::runtime_error("cannot start a process for " + program);
    int execError = 0;
    // The write ends close only when the intermediate child has exited and the program has either
    // exec'd or exited, so reading a whole errno means exec failed and reading zero bytes means it
    // succeeded.
    if (ReadFully(execPipe.Read.Get(), &execError, sizeof execError) == sizeof execError)
        throw std::runtime_error("cannot run " + program + ": " + std::strerror(execError));
    return started;
}

}  // namespace tessor::platform
