// The listing hook: enumerates a folder of the user's home into a listing.
#pragma once

namespace tessor::service {

class TTessorFTP;

// Assigns OnListDirectory on the module's engine.
void AssignListingHook(TTessorFTP& module);

}  // namespace tessor::service
