// The service program's command-line switches: the words INSTALL, UNINSTALL
// and SILENT, in any case, introduced by "/" or "-". Other arguments are
// left alone, as the service process takes none.
#pragma once

namespace tessor::platform {

struct TInstallSwitches {
    bool Install = false;
    bool Uninstall = false;
    bool Silent = false;
};

TInstallSwitches ParseInstallSwitches(int argc, const char* const* argv);

}  // namespace tessor::platform
