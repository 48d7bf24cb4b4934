/*
 * Keeps the service manager's registration records as one file per service, in a folder chosen by
 * ScmDirectory. Records are written once with exclusive creation and fsync. They are read back
 * under a size cap and checked against the requested name, and they are removed by unlinking.
 * Nothing here replaces an existing record in place.
 */
#include "platform/scm_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/service_record.h"
#include "platform/unique_fd.h"

namespace tessor::platform {

namespace {

constexpr char kDefaultScmDirectory[] = "/var/lib/tessorftp-scm";

std::runtime_error SystemError(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

// Returns false on a write error other than EINTR or on a zero-byte write, leaving errno for the
// caller.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Returns nullopt once the text passes limit, so an oversized or unreadable record is treated like
// a missing one; O_NOFOLLOW refuses a symlink.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit) {
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.Valid()) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > limit) return std::nullopt;
    }
    return text;
}

}  // namespace

std::string ScmDirectory() {
    const char* dir = std::getenv("TESSORFTP_SCM_DIR");
    // An unset or empty TESSORFTP_SCM_DIR gives the default folder.
    if (dir == nullptr || *dir == '\0') return kDefaultScmDirectory;
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool TScmDatabase::Exists() const {
    struct stat st {};
    // stat follows symlinks, so a symlink to a folder counts as existing.
    return ::stat(dir_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void TScmDatabase::EnsureExists() const {
    if (Exists()) return;
    const std::filesystem::path dir(dir_);
    std::error_code ec;
    // Errors creating the parents are ignored here; the mkdir below then reports the failure.
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    // EEXIST is accepted because the path may have appeared since Exists(); the check that follows
    // refuses it when it is not a folder.
    if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST)
        throw SystemError("cannot create the service manager folder " + dir_, errno);
    if (!Exists()) throw std::runtime_error("the service manager folder " + dir_ + " is not a folder");
}

std::optional<TServiceRecord> TScmDatabase::LoadRecord(const std::string& name) const {
    // The name passes IsValidServiceName before it is used to build a path.
    if (!IsValidServiceName(name)) return std::nullopt;
    const auto text = ReadSmallFile(RecordPath(name), kMaxRecordSize);
    if (!text) return std::nullopt;
    auto record = ParseServiceRecord(*text);
    // A record whose stored name differs from the requested name is treated as not registered.
    if (!record || record->Name != name) return std::nullopt;
    return record;
}

void TScmDatabase::SaveRecord(const TServiceRecord& record) const {
    const auto text = FormatServiceRecord(record);
    if (!text) throw std::runtime_error("the registration of service \"" + record.Name + "\" cannot be stored");
    EnsureExists();
    const std::string path = RecordPath(record.Name);
    // O_EXCL refuses to replace an existing record, which is what registering
    // a second time must do.
    TUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid() && errno == EEXIST)
        throw std::runtime_error("the service \"" + record.Name + "\" is registered already");
    if (!fd.Valid()) throw SystemError("cannot write " + path, errno);
    // On a failed write or fsync the file is removed, so a partial record neither loads nor blocks
    // a later SaveRecord through O_EXCL; errno is saved first because unlink may change it.
    if (!WriteAll(fd.Get(), *text) || ::fsync(fd.Get()) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw SystemError("cannot write " + path, error);
    }
}

void TScmDatabase::RemoveRecord(const std::string& name) const {
    if (!IsValidServiceName(name)) throw std::runtime_error("invalid service name \"" + name + "\"");
    if (::unlink(RecordPath(name).c_str()) != 0) {
        // ENOENT means there is no record to remove.
        if (errno == ENOENT) throw std::runtime_error("the service \"" + name + "\" is not registered");
        throw SystemError("cannot remove " + RecordPath(name), errno);
    }
}

}  // namespace tessor::platform
