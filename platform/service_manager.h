// The client side of our service manager (configurator, tessorftpctl): open
// the manager, open a service, query, start, stop, continue, send user codes.
// The interface is abstract so that another platform's backend can sit
// beside the POSIX one; Open() picks the one for this system.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tessor::platform {

enum class TServiceState { Stopped, StartPending, StopPending, Running, ContinuePending, PausePending, Paused };
const char* ServiceStateName(TServiceState state);   // "stopped", "start pending", ...

// The manager's database folder: $TESSORFTP_SCM_DIR, or /var/lib/tessorftp-scm.
std::string ScmDirectory();

struct TServiceRecord {
    std::string Name, DisplayName, StartType, ProgramPath;
};

class TServiceHandle {
public:
    virtual ~TServiceHandle() = default;
    // False when the state cannot be read (the process does not answer, or
    // refuses the caller); a service that is not running reads as Stopped.
    virtual bool QueryStatus(TServiceState& state) = 0;
    virtual bool Start() = 0;                  // spawns the registered program, detached
    virtual bool Stop() = 0;                   // sends the stop request
    virtual bool Continue() = 0;               // pause is not supported: refused
    virtual bool Control(uint32_t code) = 0;   // user-defined 128..255; false when not running
    virtual const TServiceRecord& Record() const = 0;
    // Why the last call that returned false failed, in words.
    virtual std::string LastError() const = 0;
};

class TServiceManager {
public:
    virtual ~TServiceManager() = default;
    // nullptr when the manager's database cannot be used.
    static std::unique_ptr<TServiceManager> Open();
    // nullptr when the service is not registered.
    virtual std::unique_ptr<TServiceHandle> OpenService(const std::string& name) = 0;
    virtual bool Register(const TServiceRecord& record) = 0;
    virtual bool Unregister(const std::string& name) = 0;
    // Why the last Register or Unregister that returned false failed.
    virtual std::string LastError() const = 0;
};

}  // namespace tessor::platform
