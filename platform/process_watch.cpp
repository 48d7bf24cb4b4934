/*
 * Tells from outside whether a service process lives. The running process holds an exclusive
 * open-file-description lock for its whole life, and a marker file names a spawned pid together
 * with its kernel start time. TryAcquire is the process's side of this. IsInstanceLockHeld and
 * IsStartMarkerAlive are the observer's side and never take the lock.
 */
#include "platform/process_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tessor::platform {

namespace {

// Open-file-description locks belong to the open file, not to the process, so
// they are unaffected by other descriptors of the same file and by threads.
flock WholeFileLock(short type) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // A length of 0 covers from l_start to the end of the file, however large the file grows.
    lock.l_len = 0;
    return lock;
}

std::optional<std::string> ReadText(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

}  // namespace

std::optional<TInstanceLock> TInstanceLock::TryAcquire(const std::string& path) {
    TUniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid()) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    flock lock = WholeFileLock(F_WRLCK);
    // F_OFD_SETLK does not wait: EAGAIN or EACCES mean a conflicting lock is held elsewhere, which
    // is reported as nullopt rather than as an error.
    if (::fcntl(fd.Get(), F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES) return std::nullopt;
        throw std::runtime_error("cannot lock " + path + ": " + std::strerror(errno));
    }
    // The lock lasts while fd stays open, that is, while the returned object lives.
    return TInstanceLock(std::move(fd));
}

bool IsInstanceLockHeld(const std::string& path) {
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.Valid()) return false;
    flock lock = WholeFileLock(F_WRLCK);
    // F_OFD_GETLK sets l_type to F_UNLCK when no conflicting lock exists; a missing file or a
    // failed call also reads as not held.
    if (::fcntl(fd.Get(), F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

std::optional<uint64_t> ParseProcessStartTime(const std::string& statText) {
    // "pid (comm) state ppid ..."; comm may hold spaces and ")", so the fields
    // are counted from the last ")". The start time is field 22, the state 3.
    const size_t close = statText.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // For example, "42 (a) b) S 1 ..." is split at the last ")", so "S" counts as field 3 whatever
    // comm holds.
    std::istringstream fields(statText.substr(close + 1));
    std::string field;
    for (int number = 3; fields >> field; ++number) {
        // A zombie or dead process yields nullopt, as if the pid had no process.
        if (number == 3 && (field == "Z" || field == "X" || field == "x")) return std::nullopt;
        if (number == 22) {
            if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
            try {
                return std::stoull(field);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    // Text with fewer than 22 fields yields nullopt.
    return std::nullopt;
}

std::optional<uint64_t> ProcessStartTime(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto text = ReadText("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!text) return std::nullopt;
    return ParseProcessStartTime(*text);
}

void WriteStartMarker(const std::string& path, pid_t pid) {
    const auto started = ProcessStartTime(pid);
    if (!started) return;   // the process is gone already: nothing is pending
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The marker reads "<pid> <start time>\n", the form that IsStartMarkerAlive parses.
    out << pid << ' ' << *started << '\n';
}

bool IsStartMarkerAlive(const std::string& path) {
    const auto text = ReadText(path, 64);
    if (!text) return false;
    std::istringstream in(*text);
    long long pid = 0;
    unsigned long long started = 0;
    // The pid is read as long long and range-checked before the cast to pid_t, so an out-of-range
    // value fails instead of wrapping.
    if (!(in >> pid >> started) || pid <= 0 || pid > 0x7FFFFFFF) return false;
    const auto now = ProcessStartTime(static_cast<pid_t>(pid));
    // A pid reused by another process has a different start time, so it does not count as alive.
    return now && *now == started;
}

// The result of unlink is ignored, so removing an absent marker is not an error.
void RemoveStartMarker(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace tessor::platform
