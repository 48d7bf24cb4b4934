// A scripted service manager for the window tests: states to report, what
// start/stop do, which requests fail, and a record of every call.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "configurator/service_control.h"

namespace tessor::conf::test {

class TFakeServiceControl final : public TServiceControl {
public:
    // Scripted answers
    bool ManagerFails = false;
    bool Registered = true;
    bool QueryFails = false;
    bool RefuseStop = false;
    TServiceState State = TServiceState::Stopped;   // reported once Upcoming is used up
    std::deque<TServiceState> Upcoming;             // reported first, one per query
    std::deque<TServiceState> AfterStart{TServiceState::StartPending, TServiceState::StartPending};
    std::deque<TServiceState> AfterStop{TServiceState::StopPending, TServiceState::StopPending};
    std::function<void(uint32_t code)> OnControl;   // runs before a code is answered

    // What happened
    int Opens = 0, OpenSessions = 0, Queries = 0, Starts = 0, Stops = 0, Continues = 0;
    std::vector<uint32_t> Controls;

    std::unique_ptr<TServiceSession> Open(TOpenResult& result) override;

private:
    class TSession;
};

}  // namespace tessor::conf::test
