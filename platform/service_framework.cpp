/*
 * Entry point for a service program. The install switches register or unregister the program in
 * the service manager's database; without them, the process runs the service itself through
 * RunServiceProcess.
 */
#include "platform/service_framework.h"

#include <unistd.h>

#include <iostream>
#include <stdexcept>
#include <vector>

#include "platform/install_switches.h"
#include "platform/scm_database.h"
#include "platform/service_host.h"

namespace tessor::platform {

namespace {

std::string OwnProgramPath() {
    // readlink does not add a terminating NUL, and a result that fills the whole buffer may be cut
    // short, so that case is refused.
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size())
        throw std::runtime_error("cannot tell the program's own path");
    return std::string(buffer.data(), static_cast<size_t>(n));
}

int Install(const TService& service, bool silent) {
    // The registration records the program's own path and a manual start.
    TServiceRecord record{service.Name, service.DisplayName, "manual", OwnProgramPath()};
    TScmDatabase(ScmDirectory()).SaveRecord(record);
    if (!silent)
        std::cout << "Service \"" << service.DisplayName << "\" (" << service.Name << ") installed: "
                  << record.ProgramPath << ", manual start." << std::endl;
    return 0;
}

int Uninstall(const TService& service, bool silent) {
    TScmDatabase(ScmDirectory()).RemoveRecord(service.Name);
    if (!silent) std::cout << "Service \"" << service.DisplayName << "\" (" << service.Name << ") uninstalled." << std::endl;
    return 0;
}

}  // namespace

int RunServiceApplication(TService& service, int argc, char** argv) {
    const TInstallSwitches switches = ParseInstallSwitches(argc, argv);
    // The service-process path catches its own exceptions and returns an exit code.
    if (!switches.Install && !switches.Uninstall) return RunServiceProcess(service, TScmDatabase(ScmDirectory()));
    try {
        // When both switches are given, Install wins.
        return switches.Install ? Install(service, switches.Silent) : Uninstall(service, switches.Silent);
    } catch (const std::exception& e) {
        // Failures are reported even when silent: an installer must see them.
        std::cerr << service.Name << ": " << (switches.Install ? "installation" : "removal") << " failed: " << e.what()
                  << std::endl;
        return 1;
    }
}

}  // namespace tessor::platform
