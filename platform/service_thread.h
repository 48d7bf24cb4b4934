// The service thread of a service process: runs ServiceStart, then serves the
// queued stop and control requests one at a time (ServiceExecute), and ends
// after a successful ServiceStop. The dispatcher on the main thread queues
// requests and collects the replies; WakeFd() becomes readable whenever there
// is something to collect or the state changed.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/service_framework.h"
#include "platform/service_manager.h"
#include "platform/unique_fd.h"

namespace tessor::platform {

class TServiceThread {
public:
    struct TResult {
        uint64_t Id;         // the id the request was queued with
        std::string Reply;   // a complete reply line
    };

    explicit TServiceThread(TService& service);
    ~TServiceThread();   // joins
    TServiceThread(const TServiceThread&) = delete;
    TServiceThread& operator=(const TServiceThread&) = delete;

    void Start();
    int WakeFd() const { return wake_.Get(); }
    TServiceState State() const { return state_.load(); }

    // Queues a stop unless one is queued or running; false then. A stop
    // queued during the start runs as soon as the start has succeeded.
    bool RequestStop();
    // Queues a user-defined code; its reply comes back under id.
    void RequestControl(uint64_t id, uint32_t code);
    // Replies that are ready; also consumes the wake-up.
    std::vector<TResult> TakeResults();

    bool Finished() const { return finished_.load(); }
    int ExitCode() const { return exitCode_.load(); }

private:
    struct TJob {
        bool Stop;
        uint64_t Id;
        uint32_t Code;
    };

    void Run();
    bool RunStart();
    void Serve();
    bool RunStop();
    std::string RunControl(uint32_t code);
    void Post(TResult result);
    void Wake();

    TService& service_;
    TUniqueFd wake_;                 // eventfd read by the dispatcher
    std::atomic<TServiceState> state_{TServiceState::StartPending};
    std::atomic<bool> finished_{false};
    std::atomic<int> exitCode_{1};

    std::mutex lock_;                // guards jobs_, results_ and stopQueued_
    std::condition_variable jobReady_;
    std::deque<TJob> jobs_;
    std::vector<TResult> results_;
    bool stopQueued_ = false;

    std::thread thread_;             // owned and joined here
};

}  // namespace tessor::platform
