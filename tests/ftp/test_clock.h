// Bounded waits of the test clients: milliseconds left until a deadline.
#pragma once
#include <chrono>

namespace tessor::ftp::testing {

using Clock = std::chrono::steady_clock;

inline int LeftMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace tessor::ftp::testing
