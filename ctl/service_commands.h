// tessorftpctl commands that go through the service manager: status, start,
// stop, reload (135), connections (136), kick (137) and any user code.
// Each takes the words after its own and returns the exit code; failures
// are thrown as TCtlError / TUsageError.
#pragma once
#include <string>
#include <vector>

#include "common/install_paths.h"

namespace tessor::ctl {

using TArgs = std::vector<std::string>;

int CmdStatus(const TInstallPaths& paths, const TArgs& args);
int CmdStart(const TInstallPaths& paths, const TArgs& args);
int CmdStop(const TInstallPaths& paths, const TArgs& args);
int CmdReload(const TInstallPaths& paths, const TArgs& args);
int CmdConnections(const TInstallPaths& paths, const TArgs& args);
int CmdKick(const TInstallPaths& paths, const TArgs& args);
int CmdControl(const TInstallPaths& paths, const TArgs& args);

// A control code as typed: decimal digits only, 128..255. Throws TUsageError.
unsigned ParseControlCode(const std::string& text);

}  // namespace tessor::ctl
