// The service manager's database folder and the files it holds per service:
//   <name>.service   the registration record (service_record.h)
//   <name>.sock      the control endpoint of the running service process
//   <name>.lock      held (flock) by the running service process for its life
//   <name>.starting  pid of a process spawned by Start() that has not locked yet
//   <name>.log       standard output and error of processes spawned by Start():
//                    the service's own reports (a failed start, for example)
#pragma once
#include <optional>
#include <string>

#include "platform/service_manager.h"

namespace tessor::platform {

class TScmDatabase {
public:
    explicit TScmDatabase(std::string directory) : dir_(std::move(directory)) {}
    const std::string& Directory() const { return dir_; }

    // Creates the folder (and missing parents) when needed; the folder
    // itself gets mode 0700. Throws std::runtime_error when it cannot.
    void EnsureExists() const;
    bool Exists() const;

    std::string RecordPath(const std::string& name) const { return dir_ + "/" + name + ".service"; }
    std::string SocketPath(const std::string& name) const { return dir_ + "/" + name + ".sock"; }
    std::string LockPath(const std::string& name) const { return dir_ + "/" + name + ".lock"; }
    std::string MarkerPath(const std::string& name) const { return dir_ + "/" + name + ".starting"; }
    std::string LogPath(const std::string& name) const { return dir_ + "/" + name + ".log"; }

    // nullopt when not registered (or the record is unreadable or damaged).
    std::optional<TServiceRecord> LoadRecord(const std::string& name) const;
    // Writes a new record (mode 0600); throws std::runtime_error when the
    // service is registered already or the record cannot be written.
    void SaveRecord(const TServiceRecord& record) const;
    // Throws std::runtime_error when not registered or not removable.
    void RemoveRecord(const std::string& name) const;

private:
    std::string dir_;
};

}  // namespace tessor::platform
