// How the service manager tells whether a service process is alive without
// talking to it: the process holds an exclusive lock on its lock file for its
// whole life, and Start() leaves a marker naming the process it spawned until
// that process has taken the lock.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/unique_fd.h"

namespace tessor::platform {

// An exclusive lock on a file, held while the object lives.
class TInstanceLock {
public:
    // nullopt when another process holds it; throws std::runtime_error when
    // the file cannot be opened.
    static std::optional<TInstanceLock> TryAcquire(const std::string& path);

private:
    explicit TInstanceLock(TUniqueFd fd) : fd_(std::move(fd)) {}
    TUniqueFd fd_;
};

// True when some process holds the lock at path (tested without taking it).
bool IsInstanceLockHeld(const std::string& path);

// The kernel's start time of a live (not zombie) process; nullopt otherwise.
std::optional<uint64_t> ProcessStartTime(pid_t pid);
// Parses the start time out of the text of /proc/<pid>/stat (pure).
std::optional<uint64_t> ParseProcessStartTime(const std::string& statText);

// The marker names pid and its start time, so a reused pid is not mistaken
// for the spawned process.
void WriteStartMarker(const std::string& path, pid_t pid);
// True when the marker exists and its process is still alive.
bool IsStartMarkerAlive(const std::string& path);
void RemoveStartMarker(const std::string& path);

}  // namespace tessor::platform
