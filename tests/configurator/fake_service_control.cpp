/*
 * Implements the fake manager's sessions. Each session holds a reference to the fake that opened
 * it and reads and writes the fake's public script and counters directly, so a test sets fields
 * before acting and inspects them afterwards. Open decides the result from ManagerFails, then
 * Registered. Start and Stop load a queue of pending states that QueryStatus hands out one per
 * call before falling back to State.
 */
#include "fake_service_control.h"

namespace tessor::conf::test {

class TFakeServiceControl::TSession final : public TServiceSession {
public:
    // OpenSessions goes up on creation and down on destruction, so a test can check that every
    // session it opened was closed.
    explicit TSession(TFakeServiceControl& owner) : owner_(owner) { ++owner_.OpenSessions; }
    ~TSession() override { --owner_.OpenSessions; }

    bool QueryStatus(TServiceState& state) override {
        ++owner_.Queries;
        if (owner_.QueryFails) return false;
        // Upcoming is drained first: after a Start with the default AfterStart, queries report
        // StartPending twice, then Running.
        if (!owner_.Upcoming.empty()) {
            state = owner_.Upcoming.front();
            owner_.Upcoming.pop_front();
        } else {
            state = owner_.State;
        }
        return true;
    }
    bool Start() override {
        ++owner_.Starts;
        // Start replaces any states still queued instead of appending to them.
        owner_.Upcoming = owner_.AfterStart;
        owner_.State = TServiceState::Running;
        return true;
    }
    bool Stop() override {
        ++owner_.Stops;
        // A refused stop is still counted, but State and Upcoming stay as they were.
        if (owner_.RefuseStop) return false;
        owner_.Upcoming = owner_.AfterStop;
        owner_.State = TServiceState::Stopped;
        return true;
    }
    bool Continue() override {
        ++owner_.Continues;
        owner_.State = TServiceState::Running;
        return true;
    }
    bool Control(uint32_t code) override {
        owner_.Controls.push_back(code);
        // The code is recorded even when it is refused; only a running service answers it and runs
        // OnControl.
        if (owner_.State != TServiceState::Running) return false;
        if (owner_.OnControl) owner_.OnControl(code);
        return true;
    }

private:
    TFakeServiceControl& owner_;
};

std::unique_ptr<TServiceSession> TFakeServiceControl::Open(TOpenResult& result) {
    ++Opens;
    // ManagerFails is checked before Registered, so with both set the result is ManagerFailed.
    if (ManagerFails) {
        result = TOpenResult::ManagerFailed;
        return nullptr;
    }
    if (!Registered) {
        result = TOpenResult::ServiceFailed;
        return nullptr;
    }
    result = TOpenResult::Opened;
    return std::make_unique<TSession>(*this);
}

}  // namespace tessor::conf::test
