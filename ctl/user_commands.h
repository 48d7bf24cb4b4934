// tessorftpctl user list | add | passwd | del: the account files under etc,
// written exactly as the configurator writes them (all three together).
// The running service sees a change after "reload".
#pragma once
#include <string>
#include <vector>

#include "common/install_paths.h"

namespace tessor::ctl {

// args: the words after "user".
int CmdUser(const TInstallPaths& paths, const std::vector<std::string>& args);

}  // namespace tessor::ctl
