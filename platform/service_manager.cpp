/*
 * Implements the POSIX side of the service manager client. Open() prepares the database folder and
 * returns a manager, which saves or removes registration records and loads them into service
 * handles. Each handle talks to the running service process over its control endpoint: one request
 * per call, each with its own timeout, and the outcome becomes a bool plus a stored error text.
 * Start spawns the registered program detached and writes a start marker with its pid, so a status
 * query made before the new process holds the instance lock still reads as start pending.
 * Exceptions from the database or the spawn are caught into LastError.
 */
#include "platform/service_manager.h"

#include <stdexcept>

#include "platform/control_client.h"
#include "platform/control_protocol.h"
#include "platform/detached_spawn.h"
#include "platform/process_watch.h"
#include "platform/scm_database.h"

namespace tessor::platform {

namespace {

// Status and continue requests give up after 2 s; a stop request waits 5 s.
constexpr int kStatusTimeoutMs = 2000;
constexpr int kStopTimeoutMs = 5000;
// The service process allows its thread 30 s for a control code.
constexpr int kControlTimeoutMs = 35000;

class TPosixServiceHandle final : public TServiceHandle {
public:
    TPosixServiceHandle(TScmDatabase database, TServiceRecord record)
        : database_(std::move(database)), record_(std::move(record)) {}

    // There are three outcomes. A reply gives the state or the process's error, and no answer in
    // time is a failure. With no endpoint at all, the answer comes from the lock and start marker
    // files.
    bool QueryStatus(TServiceState& state) override {
        const TRequestResult result = Send({TControlVerb::Status, 0}, kStatusTimeoutMs);
        if (result.Outcome == TRequestOutcome::Replied) {
            if (!result.Reply.Ok) return Fail(result.Reply.Error);
            state = result.Reply.State;
            return true;
        }
        if (result.Outcome == TRequestOutcome::NoAnswer) return Fail(result.Problem);
        // No endpoint: a process holding the lock is on its way up (or just
        // leaving); a live process spawned by Start() has not locked yet.
        const std::string marker = database_.MarkerPath(record_.Name);
        if (IsInstanceLockHeld(database_.LockPath(record_.Name)) || IsStartMarkerAlive(marker)) {
            state = TServiceState::StartPending;
            return true;
        }
        // Neither a lock holder nor a live spawned pid exists, so the marker is stale: it is
        // removed and the service reads as Stopped.
        RemoveStartMarker(marker);
        state = TServiceState::Stopped;
        return true;
    }

    bool Start() override {
        TServiceState state;
        // Start goes ahead only from Stopped. A StartPending read from the lock or the marker
        // refuses a second spawn once the first Start has written its marker.
        if (!QueryStatus(state)) return false;
        if (state != TServiceState::Stopped)
            return Fail(std::string("the service is not stopped (") + ServiceStateName(state) + ")");
        try {
            const pid_t pid = SpawnDetached(record_.ProgramPath, database_.LogPath(record_.Name));
            // The marker is written after the spawn so that it can carry the pid. If writing it
            // throws, Start returns false although the program has already been spawned.
            WriteStartMarker(database_.MarkerPath(record_.Name), pid);
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
        return true;
    }

    bool Stop() override { return Expect(Send({TControlVerb::Stop, 0}, kStopTimeoutMs)); }
    bool Continue() override { return Expect(Send({TControlVerb::Continue, 0}, kStatusTimeoutMs)); }

    bool Control(uint32_t code) override {
        // Codes outside 128..255 are refused here, without contacting the process.
        if (!IsUserControlCode(code)) return Fail("control code out of range 128..255");
        // The 35 s wait is five seconds longer than the 30 s the process gives its thread, so the
        // process's own reply can arrive before the client gives up.
        return Expect(Send({TControlVerb::Control, code}, kControlTimeoutMs));
    }

    const TServiceRecord& Record() const override { return record_; }
    std::string LastError() const override { return lastError_; }

private:
    TRequestResult Send(const TControlRequest& request, int timeoutMs) const {
        return SendControlRequest(database_.SocketPath(record_.Name), request, timeoutMs);
    }

    // Unlike QueryStatus, a missing endpoint counts as a failure here, since stop, continue and
    // control all need a running process. The state carried in an Ok reply is ignored.
    bool Expect(const TRequestResult& result) {
        switch (result.Outcome) {
            case TRequestOutcome::NoEndpoint: return Fail("the service is not running");
            case TRequestOutcome::NoAnswer: return Fail(result.Problem);
            case TRequestOutcome::Replied: break;
        }
        return result.Reply.Ok ? true : Fail(result.Reply.Error);
    }

    // Stores the text for LastError and returns false, so callers can write return Fail(...).
    bool Fail(std::string text) {
        lastError_ = std::move(text);
        return false;
    }

    TScmDatabase database_;
    TServiceRecord record_;
    std::string lastError_;
};

class TPosixServiceManager final : public TServiceManager {
public:
    explicit TPosixServiceManager(TScmDatabase database) : database_(std::move(database)) {}

    std::unique_ptr<TServiceHandle> OpenService(const std::string& name) override {
        auto record = database_.LoadRecord(name);
        if (!record) return nullptr;
        // The record is moved out of the optional into the handle, which keeps it for Record().
        return std::make_unique<TPosixServiceHandle>(database_, std::move(*record));
    }

    bool Register(const TServiceRecord& record) override {
        return Try([&] { database_.SaveRecord(record); });
    }

    bool Unregister(const std::string& name) override {
        return Try([&] { database_.RemoveRecord(name); });
    }

    std::string LastError() const override { return lastError_; }

private:
    // Turns an exception from the database into false, with its what() text in LastError. A
    // successful call leaves the previous LastError unchanged.
    template <class F>
    bool Try(F action) {
        try {
            action();
            return true;
        } catch (const std::exception& e) {
            lastError_ = e.what();
            return false;
        }
    }

    TScmDatabase database_;
    std::string lastError_;
};

}  // namespace

// If EnsureExists throws any std::exception, the result is nullptr and the reason is dropped.
std::unique_ptr<TServiceManager> TServiceManager::Open() {
    TScmDatabase database(ScmDirectory());
    try {
        database.EnsureExists();
    } catch (const std::exception&) {
        return nullptr;
    }
    return std::make_unique<TPosixServiceManager>(std::move(database));
}

}  // namespace tessor::platform
