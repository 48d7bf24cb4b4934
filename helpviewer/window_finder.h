// Keeps the help viewer to one window: finds a top-level window of the
// desktop by its exact title and brings it back (restored from minimised,
// raised and activated). Without a desktop to ask, nothing is found.
#pragma once
#include <string>

namespace tessor::help {

// True when a window titled exactly `title` exists; it has then been
// restored and brought to the front.
bool ActivateExistingWindow(const std::string& title);

}  // namespace tessor::help
