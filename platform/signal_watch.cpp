#include "platform/signal_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tessor::platform {

namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

TSignalWatch::TSignalWatch() {
    const sigset_t set = StopSignals();
    if (::pthread_sigmask(SIG_BLOCK, &set, &oldMask_) != 0) throw std::runtime_error("cannot block the stop signals");
    fd_.Reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!fd_.Valid()) {
        const int error = errno;
        ::pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
        throw std::runtime_error(std::string("cannot watch the stop signals: ") + std::strerror(error));
    }
}

TSignalWatch::~TSignalWatch() {
    // A signal that came while the service was stopping has been answered by
    // that stop; drop it rather than let it strike once the mask is restored.
    TakeStopSignal();
    ::pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

bool TSignalWatch::TakeStopSignal() {
    bool any = false;
    signalfd_siginfo info;
    for (;;) {
        const ssize_t n = ::read(fd_.Get(), &info, sizeof info);
        if (n == static_cast<ssize_t>(sizeof info)) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return any;
    }
}

}  // namespace tessor::platform
