// Starting a program detached from its caller, as a service manager starts a
// service process: own session, standard input on /dev/null, standard output
// and error appended to a log file, the caller's environment kept,
// reparented to init so nobody has to reap it.
#pragma once
#include <sys/types.h>

#include <string>

namespace tessor::platform {

// Runs program (absolute path, no arguments) and returns the pid of the
// started process once it has been executed. Its output goes to logPath
// (created 0600; /dev/null when it cannot be opened). Throws
// std::runtime_error with the reason when it could not be started.
pid_t SpawnDetached(const std::string& program, const std::string& logPath);

}  // namespace tessor::platform
