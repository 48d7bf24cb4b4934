// The service side of our service manager: a program derives from TService,
// and RunServiceApplication handles the install switches or runs the service
// process (control endpoint, states, stop on SIGTERM/SIGINT, user codes).
#pragma once
#include <cstdint>
#include <string>

namespace tessor::platform {

class TService {
public:
    TService(std::string name, std::string displayName)
        : Name(std::move(name)), DisplayName(std::move(displayName)) {}
    virtual ~TService() = default;

    // All callbacks run one at a time on the framework's service thread.
    // An exception escaping ServiceStart is reported on standard error and the
    // service does not start; one escaping DoCustomControl fails that request
    // only (its text is the reply) and the service goes on.
    virtual void ServiceStart(bool& Started) = 0;
    virtual void ServiceStop(bool& Stopped) = 0;
    virtual void ServiceShutdown() {}
    // User-defined codes 128..255; returns true when handled.
    virtual bool DoCustomControl(uint32_t code) = 0;

    const std::string Name;          // "TessorFTP"
    const std::string DisplayName;   // "TESSOR FTP Daemon"
};

// With /install, /uninstall (and /silent; "-" works too, any case) registers or
// unregisters the service and returns; otherwise runs the service process in
// the foreground until stopped. Returns the process exit code (non-zero when
// the start failed).
int RunServiceApplication(TService& service, int argc, char** argv);

}  // namespace tessor::platform
