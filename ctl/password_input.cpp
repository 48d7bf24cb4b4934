#include "ctl/password_input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

#include "ctl/ctl_error.h"

namespace tessor::ctl {

namespace {

// The terminal settings to put back should a signal end the program while
// echo is off. Written before the handlers are installed, read only by them.
termios gSavedTerminal;

extern "C" void RestoreTerminalAndDie(int sig) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// Echo off on the terminal while it lives, restored however the program ends.
class TEchoOff {
public:
    TEchoOff() {
        if (::tcgetattr(STDIN_FILENO, &gSavedTerminal) != 0) return;
        for (size_t i = 0; i < std::size(kEndSignals); ++i) {
            struct sigaction action {};
            action.sa_handler = RestoreTerminalAndDie;
            sigemptyset(&action.sa_mask);
            ::sigaction(kEndSignals[i], &action, &oldActions_[i]);
        }
        termios quiet = gSavedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~TEchoOff() {
        if (active_) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
        for (size_t i = 0; i < std::size(kEndSignals); ++i) ::sigaction(kEndSignals[i], &oldActions_[i], nullptr);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    struct sigaction oldActions_[std::size(kEndSignals)] {};
    bool active_ = false;
};

// One line from standard input, read byte by byte so nothing after it is
// consumed; nullopt at end of input before any byte.
std::optional<std::string> ReadLine() {
    std::string line;
    bool any = false;
    for (;;) {
        char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw TCtlError(std::string("cannot read the password: ") + std::strerror(errno));
        if (n == 0) break;
        any = true;
        if (c == '\n') break;
        if (line.size() >= kMaxPasswordLength)
            throw TCtlError("the password is longer than " + std::to_string(kMaxPasswordLength) + " bytes");
        line.push_back(c);
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string Prompt(const char* text) {
    // Echo goes off (dropping typeahead) before the prompt shows, so nothing
    // typed in answer to the prompt can be lost.
    TEchoOff quiet;
    std::cerr << text << std::flush;
    auto line = ReadLine();
    if (!line) throw TCtlError("no password given");
    return *line;
}

}  // namespace

std::string ReadNewPassword() {
    if (!::isatty(STDIN_FILENO)) {
        auto line = ReadLine();
        if (!line) throw TCtlError("no password on standard input (use --no-password for an account without one)");
        return *line;
    }
    const std::string first = Prompt("New password: ");
    const std::string second = Prompt("Repeat the password: ");
    if (first != second) throw TCtlError("the passwords do not match");
    return first;
}

}  // namespace tessor::ctl
