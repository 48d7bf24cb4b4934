// The listing hook: enumerates a folder of the user's home into a listing.
#pragma once
#include <string>

namespace tessor::ftp {
class TFTPListOutput;
}

namespace tessor::service {

class TTessorFTP;

// Assigns OnListDirectory on the module's engine.
void AssignListingHook(TTessorFTP& module);

// Adds one entry per listed name of the folder at `diskPath`, in the order the
// file system returns them: "." and ".." as folders, then regular files and
// folders (symbolic links count as what they point to). Names starting with
// "." and anything that is neither a file nor a folder are left out. A folder
// that cannot be opened (missing, a file, no rights) adds nothing.
void ListFolderInto(const std::string& diskPath, ftp::TFTPListOutput& listing);

}  // namespace tessor::service
