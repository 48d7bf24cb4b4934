/*
 * Runs the service's callbacks on one worker thread while the dispatcher thread queues work and
 * collects replies. Jobs go into a mutex-guarded deque signalled by a condition variable. Replies
 * go into a results vector, and every reply or state change bumps an eventfd so a poll loop wakes
 * up. The worker runs ServiceStart, then takes jobs one at a time until a ServiceStop succeeds; it
 * then answers leftover control jobs with an error and marks itself finished. Start must be called
 * once after construction, and the destructor queues a stop if none is queued, then joins.
 */
#include "platform/service_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "platform/control_protocol.h"

namespace tessor::platform {

namespace {

// Our "system event log" is the service process's standard error.
void ReportToEventLog(const TService& service, const std::string& text) {
    std::cerr << service.Name << ": " << text << std::endl;
}

// Must be called inside a catch handler: the bare throw rethrows the exception in flight. A
// std::exception gives its text, and anything else gives "unknown error".
std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

TServiceThread::TServiceThread(TService& service)
    : service_(service), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!wake_.Valid()) throw std::runtime_error(std::string("cannot create an event: ") + std::strerror(errno));
}

TServiceThread::~TServiceThread() {
    {
        // Should the dispatcher leave early, make sure the thread can end.
        std::lock_guard guard(lock_);
        // Without a queued stop, Serve would wait on jobReady_ forever and the join would hang.
        // After a failed start, Run skips Serve and ends by itself.
        if (!stopQueued_) {
            stopQueued_ = true;
            jobs_.push_back({true, 0, 0});
        }
    }
    jobReady_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void TServiceThread::Start() { thread_ = std::thread([this] { Run(); }); }

bool TServiceThread::RequestStop() {
    {
        std::lock_guard guard(lock_);
        // Refused while a stop is queued or running, or after the thread has finished. stopQueued_
        // is cleared again only by a refused ServiceStop.
        if (stopQueued_ || finished_.load()) return false;
        stopQueued_ = true;
        jobs_.push_back({true, 0, 0});
        // During StartPending the state is left alone; RunStop sets StopPending once the start has
        // succeeded and the job is taken.
        if (state_.load() == TServiceState::Running) state_.store(TServiceState::StopPending);
    }
    jobReady_.notify_one();
    Wake();
    return true;
}

void TServiceThread::RequestControl(uint64_t id, uint32_t code) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back({false, id, code});
    }
    jobReady_.notify_one();
}

std::vector<TServiceThread::TResult> TServiceThread::TakeResults() {
    uint64_t counter = 0;
    // Reading resets the eventfd counter to zero. The EAGAIN from an empty counter is ignored, and
    // the results are taken either way.
    while (::read(wake_.Get(), &counter, sizeof counter) < 0 && errno == EINTR) {
    }
    std::lock_guard guard(lock_);
    return std::exchange(results_, {});
}

void TServiceThread::Post(TResult result) {
    {
        std::lock_guard guard(lock_);
        results_.push_back(std::move(result));
    }
    Wake();
}

// Adding 1 to the counter makes the fd readable. Several wakes before one read merge into a single
// wake-up.
void TServiceThread::Wake() {
    const uint64_t one = 1;
    while (::write(wake_.Get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void TServiceThread::Run() {
    // ExitCode keeps its initial 1 when the start fails. It becomes 0 only after Serve returns
    // from a successful stop.
    if (RunStart()) {
        state_.store(TServiceState::Running);
        Wake();
        Serve();
        exitCode_.store(0);
    }
    // Whatever is still queued will not run: answer it.
    std::deque<TJob> left;
    {
        std::lock_guard guard(lock_);
        left.swap(jobs_);
    }
    for (const TJob& job : left)
        if (!job.Stop) Post({job.Id, FormatErrorReply("the service has stopped")});
    state_.store(TServiceState::Stopped);
    // finished_ is set only after the leftover replies are in results_ and the state reads
    // Stopped, so a dispatcher that sees Finished can collect everything in one TakeResults.
    finished_.store(true);
    Wake();
}

bool TServiceThread::RunStart() {
    bool started = false;
    try {
        service_.ServiceStart(started);
        if (!started) ReportToEventLog(service_, "the service did not start");
    } catch (...) {
        ReportToEventLog(service_, CurrentExceptionText());
        started = false;
    }
    return started;
}

void TServiceThread::Serve() {
    for (;;) {
        TJob job;
        {
            std::unique_lock guard(lock_);
            jobReady_.wait(guard, [this] { return !jobs_.empty(); });
            job = jobs_.front();
            jobs_.pop_front();
        }
        if (!job.Stop) {
            Post({job.Id, RunControl(job.Code)});
            continue;
        }
        // After a refused stop the loop keeps serving, and RunStop has cleared stopQueued_ so that
        // a later RequestStop can queue another.
        if (RunStop()) return;
    }
}

bool TServiceThread::RunStop() {
    state_.store(TServiceState::StopPending);
    Wake();
    bool stopped = false;
    try {
        service_.ServiceStop(stopped);
        if (!stopped) ReportToEventLog(service_, "the service refused to stop");
    } catch (...) {
        ReportToEventLog(service_, CurrentExceptionText());
        stopped = false;
    }
    if (!stopped) {
        std::lock_guard guard(lock_);
        stopQueued_ = false;
        // A refused stop puts the service back to Running, including when the stop was requested
        // during the start.
        state_.store(TServiceState::Running);
    }
    Wake();
    return stopped;
}

std::string TServiceThread::RunControl(uint32_t code) {
    try {
        if (service_.DoCustomControl(code)) return FormatOkReply(TServiceState::Running);
        return FormatErrorReply("the service did not handle control code " + std::to_string(code));
    } catch (...) {
        // The request fails with the error's text; the service goes on.
        const std::string text = CurrentExceptionText();
        ReportToEventLog(service_, text);
        return FormatErrorReply(text);
    }
}

}  // namespace tessor::platform
