// A stand-in service for the framework tests: records every callback as a
// line in a file and behaves as its options say. It runs in a forked child,
// so the test process keeps its own signal mask and threads.
#pragma once
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/service_framework.h"

namespace tessor::platform::test {

enum class TStartBehaviour { Succeed, Refuse, Throw, WaitForGate };

struct TFakeOptions {
    TStartBehaviour Start = TStartBehaviour::Succeed;
    std::string EventsPath;   // one line per callback
    std::string GatePath;     // WaitForGate: the start goes on once this file exists
};

class TFakeService : public TService {
public:
    explicit TFakeService(TFakeOptions options) : TService("FakeSvc", "Fake Service"), options_(std::move(options)) {}

    void ServiceStart(bool& Started) override {
        Record("start");
        Started = false;
        switch (options_.Start) {
            case TStartBehaviour::Refuse: return;
            case TStartBehaviour::Throw: throw std::runtime_error("boom at start");
            case TStartBehaviour::WaitForGate:
                for (int i = 0; i < 200 && !std::filesystem::exists(options_.GatePath); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                break;
            case TStartBehaviour::Succeed: break;
        }
        Started = true;
    }

    void ServiceStop(bool& Stopped) override {
        Record("stop");
        Stopped = true;
    }

    // 200 throws, 201 is not handled, every other code is.
    bool DoCustomControl(uint32_t code) override {
        Record("control " + std::to_string(code));
        if (code == 200) throw std::runtime_error("boom at 200");
        return code != 201;
    }

private:
    void Record(const std::string& event) {
        std::ofstream out(options_.EventsPath, std::ios::app);
        out << event << '\n';
    }

    TFakeOptions options_;
};

}  // namespace tessor::platform::test
