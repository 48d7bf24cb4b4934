// SIGTERM and SIGINT taken as readable events instead of asynchronous
// handlers: the signals are blocked for the calling thread (and every thread
// it creates afterwards) and read from a signalfd. The old mask comes back
// when the object goes away.
#pragma once
#include <signal.h>

#include "platform/unique_fd.h"

namespace tessor::platform {

class TSignalWatch {
public:
    TSignalWatch();    // throws std::runtime_error
    ~TSignalWatch();
    TSignalWatch(const TSignalWatch&) = delete;
    TSignalWatch& operator=(const TSignalWatch&) = delete;

    int Fd() const { return fd_.Get(); }
    // Reads what is pending; true when a stop signal came.
    bool TakeStopSignal();

private:
    sigset_t oldMask_;
    TUniqueFd fd_;
};

}  // namespace tessor::platform
