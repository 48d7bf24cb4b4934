// Helpers of the listing tests: date-time values from their parts, and a fixed
// time zone for the length of one test.
#pragma once
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "ftp/list_time.h"

namespace tessor::ftp::listing {

inline TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDateTime({y, mo, d, h, mi, s, ms});
}

// Runs a test under a fixed time zone and puts the previous one back after it.
class FixedZone {
public:
    explicit FixedZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~FixedZone() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    FixedZone(const FixedZone&) = delete;
    FixedZone& operator=(const FixedZone&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace tessor::ftp::listing
