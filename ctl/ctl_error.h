// Errors of tessorftpctl: a failure (exit 1) or a command line it does not
// understand (exit 2). main() prints the message on standard error.
#pragma once
#include <stdexcept>

namespace tessor::ctl {

struct TCtlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace tessor::ctl
