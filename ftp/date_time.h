// Date-time values as the engine carries them: days since 30 December 1899 as
// a double, the fraction being the time of day; 25569 is 1 January 1970, 0 unknown.
#pragma once
#include <ctime>

namespace tessor::ftp {

using TDateTime = double;
inline constexpr TDateTime kUnixEpochDate = 25569.0;

inline TDateTime UnixToDateTime(double secondsSinceEpoch) {
    return kUnixEpochDate + secondsSinceEpoch / 86400.0;
}
inline double DateTimeToUnix(TDateTime value) {
    return (value - kUnixEpochDate) * 86400.0;
}

}  // namespace tessor::ftp
