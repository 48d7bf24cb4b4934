// Built when the X11 client library is missing: there is no desktop to ask,
// so no other window is ever found and every start opens a window.
#include "helpviewer/window_finder.h"

namespace tessor::help {

bool ActivateExistingWindow(const std::string&) { return false; }

}  // namespace tessor::help
