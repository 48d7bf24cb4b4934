// Placeholder until the file hooks land.
#include "service/file_hooks.h"

namespace tessor::service {
void AssignFileHooks(TTessorFTP&) {}
}  // namespace tessor::service
