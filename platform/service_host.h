// The service process: holds the instance lock, opens the control endpoint,
// runs the service thread and serves control requests until the service has
// stopped (a STOP request, SIGTERM or SIGINT) or its start has failed.
#pragma once
#include "platform/scm_database.h"
#include "platform/service_framework.h"

namespace tessor::platform {

// Runs in the foreground; returns the process exit code: 0 after a clean
// stop, 1 when the process could not serve or the start failed (the reason
// goes to standard error).
int RunServiceProcess(TService& service, const TScmDatabase& database);

}  // namespace tessor::platform
