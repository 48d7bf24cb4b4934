// The hooks that work on the user's home folder: folders, sizes, downloads,
// uploads, deletes and renames, plus the hooks that only log.
#pragma once

namespace tessor::service {

class TTessorFTP;

// Assigns OnChangeDirectory, OnGetFileSize, OnRetrieveFile, OnStoreFile,
// OnDeleteFile, OnRenameFile, OnMakeDirectory, OnRemoveDirectory,
// OnFileExistCheck and the log-only hooks on the module's engine.
void AssignFileHooks(TTessorFTP& module);

}  // namespace tessor::service
