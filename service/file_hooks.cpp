/*
 * Connects the FTP engine's file events to disk work in the user's home folder. AssignFileHooks
 * makes one TFileHooks and captures it in a lambda for each event. Each hook logs the request,
 * builds a THomeFiles from the module's RootFolder, the session's HomeDir and the shared registry
 * of open downloads, does the work and logs the outcome. Failures are logged and leave the
 * out-parameters as they were, except that GetFileSize reports -1 and MakeDirectory throws
 * TFTPError to the engine. The remaining hooks only log that they are not implemented.
 */
#include "service/file_hooks.h"

#include <memory>
#include <string>

#include "ftp/command.h"
#include "ftp/server.h"
#include "service/event_log.h"
#include "service/home_files.h"
#include "service/log_messages.h"
#include "service/tessor_ftp.h"

namespace tessor::service {
namespace {

using ftp::TFTPServerContext;

std::string UserOf(const TFTPServerContext& session) { return session.UserNameSnapshot(); }

std::string HandleOf(TFTPServerContext& session) {
    return std::to_string(session.Connection().Handle());
}

// "пользователь " U " handle:" H, the start of most lines below.
std::string Who(TFTPServerContext& session) {
    return std::string(msg::kUser) + UserOf(session) + msg::kHandle + HandleOf(session);
}

// The hooks of one module; they share the registry of open downloads.
class TFileHooks {
public:
    explicit TFileHooks(TTessorFTP& module) : module_(module), downloads_(TOpenDownloads::Create()) {}

    void ChangeDirectory(TFTPServerContext& s, std::string& directory) {
        WriteLog(Who(s) + msg::kChangedDir + directory);
        s.CurrentDir = directory;   // any folder is accepted; the disk is not asked
    }

    // size ends as the file's byte count, or -1 when no regular file is mapped there or an
    // exception is caught. It is 0 when the file exists but cannot be opened, and then the open
    // error text is also logged.
    void GetFileSize(TFTPServerContext& s, const std::string& path, int64_t& size) {
        WriteLog(Who(s) + msg::kSizeRequested + path);
        try {
            std::string openError;
            size = Files(s).FileSize(path, openError);
            if (!openError.empty()) WriteLog(std::string(msg::kException) + openError);
        } catch (...) {
            WriteExceptionLog();
            size = -1;
        }
    }

    // A null download means the path was refused or holds no regular file. stream is then left
    // unset, as it is when the open throws, so the engine gets no stream to send.
    void RetrieveFile(TFTPServerContext& s, const std::string& path, std::unique_ptr<ftp::TStream>& stream) {
        WriteLog(Who(s) + msg::kTriesRetr + path);
        try {
            auto download = Files(s).OpenDownload(path);
            if (!download) {
                WriteLog(Who(s) + msg::kRetrFailed + path);
                return;
            }
            stream = std::move(download);
            WriteLog(Who(s) + msg::kRetrStarted + path);
        } catch (...) {
            WriteLog(std::string(msg::kRetrInternalError) + path + msg::kHandle + HandleOf(s));
            WriteExceptionLog();
        }
    }

    void StoreFile(TFTPServerContext& s, const std::string& path, bool append,
                   std::unique_ptr<ftp::TStream>& stream) {
        WriteLog(Who(s) + msg::kTriesStor + path);
        try {
            // A refused path makes OpenUpload throw TFileError, which lands in the catch below
            // with stream still unset.
            auto upload = Files(s).OpenUpload(path, append);
            // The session pointer is set while this function still owns the upload; after the move
            // only the engine's stream holds it.
            upload->Session = &s;
            stream = std::move(upload);
            WriteLog(Who(s) + msg::kStorStarted + path);
        } catch (...) {
            WriteLog(Who(s) + msg::kStorFailed + path);
            WriteExceptionLog();
        }
    }

    // Failures of delete, rename and folder removal are logged, not reported.
    void DeleteFile(TFTPServerContext& s, const std::string& path) {
        WriteLog(Who(s) + msg::kTriesDelete + path);
        // DeleteFile returns an errno code, which is EBUSY while the file is being downloaded in
        // any session of this module, so only 0 counts as done. The result line names the user but
        // not the handle.
        bool done = Files(s).DeleteFile(path) == 0;
        WriteLog(std::string(msg::kUser) + UserOf(s) + (done ? msg::kDeleted : msg::kDeleteFailed) + path);
    }

    void RenameFile(TFTPServerContext& s, const std::string& from, const std::string& to) {
        WriteLog(Who(s) + msg::kTriesRename + from + msg::kRenameNewName + to);
        WriteLog(Files(s).Rename(from, to) == 0 ? msg::kRenamed : msg::kRenameFailed);
    }

    void MakeDirectory(TFTPServerContext& s, std::string& directory) {
        // Unlike the other hooks, a failure is thrown to the engine as TFTPError after the log
        // line, so the client sees the MKD error. An already existing folder counts as success.
        if (Files(s).MakeDirectory(directory) != 0) {
            WriteLog(std::string(msg::kMkdFailed) + directory + msg::kByUser + " " + UserOf(s) +
                     msg::kHandle + HandleOf(s));
            throw ftp::TFTPError(msg::kMkdError);
        }
        WriteLog(Who(s) + msg::kMkdDone + directory);
    }

    void RemoveDirectory(TFTPServerContext& s, std::string& directory) {
        WriteLog(Who(s) + msg::kTriesRmd + directory);
        // Only an empty folder can be removed, and never the home folder itself; the reason for a
        // failure is not logged.
        bool done = Files(s).RemoveDirectory(directory) == 0;
        WriteLog(Who(s) + (done ? msg::kRmdDone : msg::kRmdFailed) + directory);
    }

    void FileExistCheck(TFTPServerContext& s, const std::string& path, bool& exists) {
        // Only a regular file reports true; a folder or a refused path reports false.
        exists = Files(s).FileExists(path);
    }

private:
    // A fresh THomeFiles is built per call, so each hook maps paths against the session's HomeDir
    // as it is at that moment. All of them share downloads_, so a download in one session makes
    // delete and rename in another return EBUSY.
    THomeFiles Files(const TFTPServerContext& s) const {
        return THomeFiles(module_.RootFolder(), s.HomeDir, downloads_);
    }

    TTessorFTP& module_;
    std::shared_ptr<TOpenDownloads> downloads_;
};

}  // namespace

void AssignFileHooks(TTessorFTP& module) {
    // Shared ownership keeps the hooks alive while any assigned lambda holds them. module_ is a
    // reference, so the module must outlive these lambdas.
    auto hooks = std::make_shared<TFileHooks>(module);
    ftp::TFTPServerEvents& ev = module.FTPS().Events;

    ev.OnChangeDirectory = [hooks](auto& s, auto& d) { hooks->ChangeDirectory(s, d); };
    ev.OnGetFileSize = [hooks](auto& s, auto& p, auto& size) { hooks->GetFileSize(s, p, size); };
    ev.OnRetrieveFile = [hooks](auto& s, auto& p, auto& st) { hooks->RetrieveFile(s, p, st); };
    ev.OnStoreFile = [hooks](auto& s, auto& p, bool a, auto& st) { hooks->StoreFile(s, p, a, st); };
    ev.OnDeleteFile = [hooks](auto& s, auto& p) { hooks->DeleteFile(s, p); };
    ev.OnRenameFile = [hooks](auto& s, auto& from, auto& to) { hooks->RenameFile(s, from, to); };
    ev.OnMakeDirectory = [hooks](auto& s, auto& d) { hooks->MakeDirectory(s, d); };
    ev.OnRemoveDirectory = [hooks](auto& s, auto& d) { hooks->RemoveDirectory(s, d); };
    ev.OnFileExistCheck = [hooks](auto& s, auto& p, bool& e) { hooks->FileExistCheck(s, p, e); };

    // Hooks that only say they are not implemented and leave every result as it was.
    ev.OnCombineFiles = [](auto&, auto&, auto&) { WriteLog(msg::kCombineNotImplemented); };
    ev.OnCustomListDirectory = [](auto&, auto&, auto&, auto&, auto&) {
        WriteLog(msg::kCustomListNotImplemented);
    };
    ev.OnCustomPathProcess = [](auto&, auto&) { WriteLog(msg::kCustomPathNotImplemented); };
    ev.OnMLST = [](auto&, auto&, auto&) { WriteLog(msg::kMlstNotImplemented); };
    ev.OnSiteCHGRP = [](auto&, auto&, auto&, auto&) { WriteLog(msg::kChgrpNotImplemented); };
    ev.OnStat = [](auto&, auto&) { WriteLog(msg::kStatNotImplemented); };
}

}  // namespace tessor::service
