#include "service/upload_names.h"

#include <chrono>
#include <mutex>
#include <random>

namespace tessor::service {
namespace {

struct TUploadNameSource {
    std::mutex Lock;   // guards Engine: the connection threads draw concurrently
    std::mt19937 Engine{static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count() ^
        std::chrono::steady_clock::now().time_since_epoch().count())};
};

// Seeded once when the program starts.
TUploadNameSource gSource;

}  // namespace

std::string NextUploadName() {
    std::uniform_int_distribution<int> number(0, 65535);
    std::string name;
    std::lock_guard<std::mutex> guard(gSource.Lock);
    for (int i = 0; i < 8; ++i) name += std::to_string(number(gSource.Engine));
    return name;
}

}  // namespace tessor::service
