#include "service/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <mutex>

#include "platform/unique_fd.h"
#include "service/log_messages.h"

namespace tessor::service {
namespace {

// LogLock: serialises the whole open-append-close of every line and guards the
// log path, so lines of different threads never interleave.
std::mutex& LogLock() {
    static std::mutex lock;
    return lock;
}

std::string& LogPath() {   // guarded by LogLock
    static std::string path;
    return path;
}

// "dd.mm.yyyy hh:mm:ss" in local time.
std::string DateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local)) return "00.00.0000 00:00:00";
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return std::string(text, n);
}

}  // namespace

std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = '?';
    }
    return out;
}

void SetLogPath(std::string path) {
    std::lock_guard<std::mutex> guard(LogLock());
    LogPath() = std::move(path);
}

void WriteLog(std::string_view message) {
    try {
        std::string line = DateTimeText();
        line += "   ";
        line += OneLine(message);
        line += "\r\n";

        std::lock_guard<std::mutex> guard(LogLock());
        if (LogPath().empty()) return;
        // Created when missing; O_APPEND puts every line at the end even while
        // another process has the file open for reading.
        const platform::TUniqueFd file(::open(LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        if (!file.Valid()) return;
        const char* data = line.data();
        size_t left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(file.Get(), data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;   // the rest of the line is lost, as any failure here
            data += n;
            left -= static_cast<size_t>(n);
        }
    } catch (...) {
        // Logging never fails visibly: an out-of-memory line is simply lost.
    }
}

std::string ExceptionText() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return "";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "";
    }
}

void WriteExceptionLog() {
    try {
        WriteLog(std::string(msg::kException) + ExceptionText());
    } catch (...) {
        // called from catch blocks: nothing may escape from here
    }
}

}  // namespace tessor::service
