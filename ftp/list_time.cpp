#include "ftp/list_time.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "ftp/command.h"
#include "ftp/list_output.h"
#include "ftp/reply_texts.h"

namespace tessor::ftp::listing {
namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr double kMinDate = -693593.0;    // 1 January 0001
constexpr double kMaxDate = 2958466.0;    // end of 31 December 9999

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

[[noreturn]] void ThrowSystemError(int err) {
    throw TFTPError(std::generic_category().message(err != 0 ? err : EINVAL));
}

// Whole seconds since 1970-01-01 00:00 of the parts' date and time (the
// milliseconds left out).
time_t UnixSeconds(const TDateParts& p) {
    return static_cast<time_t>(DaysFromCivil(p.Year, p.Month, p.Day) * 86400 + p.Hour * 3600 + p.Minute * 60 +
                               p.Second);
}

// Local time at the moment t.
std::tm LocalTm(time_t t) {
    std::tm tm{};
    errno = 0;
    if (localtime_r(&t, &tm) == nullptr) ThrowSystemError(errno);
    return tm;
}

// Seconds east of UTC of local time at the moment t.
long OffsetAt(time_t t) { return LocalTm(t).tm_gmtoff; }

TDateTime FromUnix(time_t seconds, int ms) {
    return kUnixEpochDate + (static_cast<double>(seconds) * 1000.0 + ms) / kMsPerDay;
}

TDateTime FromBrokenDown(const std::tm& tm, int ms) {
    TDateParts p;
    p.Year = tm.tm_year + 1900;
    p.Month = tm.tm_mon + 1;
    p.Day = tm.tm_mday;
    p.Hour = tm.tm_hour;
    p.Minute = tm.tm_min;
    p.Second = tm.tm_sec > 59 ? 59 : tm.tm_sec;   // a leap second stays in its minute
    p.Millisecond = ms;
    return EncodeDateTime(p);
}

TDateTime FactUtc(TDateTime utc, TDateTime local) {
    if (utc != 0) return utc;
    if (local == 0) return 0;
    try {
        return LocalToUtc(local);
    } catch (const TFTPError&) {
        throw TFTPError(texts::kTimeZoneFailed);
    }
}

}  // namespace

TDateParts DecodeDateTime(TDateTime value) {
    TDateParts p;
    if (!std::isfinite(value) || value < kMinDate || value >= kMaxDate) return p;
    const int64_t total = std::llround(value * kMsPerDay);
    // Whole days count towards zero, the time of day is the absolute fraction.
    const int64_t days = total / kMsPerDay;
    int64_t msOfDay = total % kMsPerDay;
    if (msOfDay < 0) msOfDay = -msOfDay;
    CivilFromDays(days - static_cast<int64_t>(kUnixEpochDate), p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(msOfDay / 3600000);
    p.Minute = static_cast<int>(msOfDay / 60000 % 60);
    p.Second = static_cast<int>(msOfDay / 1000 % 60);
    p.Millisecond = static_cast<int>(msOfDay % 1000);
    return p;
}

TDateTime EncodeDateTime(const TDateParts& p) {
    const int64_t days = DaysFromCivil(p.Year, p.Month, p.Day) + static_cast<int64_t>(kUnixEpochDate);
    const int64_t ms = ((p.Hour * 60LL + p.Minute) * 60 + p.Second) * 1000 + p.Millisecond;
    // Before the zero date the fraction still counts forwards in the day.
    return days >= 0 ? static_cast<double>(days) + static_cast<double>(ms) / kMsPerDay
                     : static_cast<double>(days) - static_cast<double>(ms) / kMsPerDay;
}

TDateTime LocalToUtc(TDateTime local) {
    const TDateParts p = DecodeDateTime(local);
    // The wall-clock reading taken as if it were UTC, corrected by the offset
    // in force at that moment. Near a change of offset the first guess lands
    // on the wrong side of it; the offset found there decides. (localtime_r
    // is used rather than mktime, which re-reads the zone on every call.)
    const time_t wall = UnixSeconds(p);
    const long first = OffsetAt(wall);
    time_t t = wall - first;
    const long second = OffsetAt(t);
    if (second != first) t = wall - second;
    return FromUnix(t, p.Millisecond);
}

TDateTime UtcToLocal(TDateTime utc) {
    const TDateParts p = DecodeDateTime(utc);
    return FromBrokenDown(LocalTm(UnixSeconds(p)), p.Millisecond);
}

TCivilDate TodayLocal() {
    const std::tm tm = LocalTm(std::time(nullptr));
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

bool IsRecentDate(TDateTime value, const TCivilDate& today) {
    const TDateParts p = DecodeDateTime(value);
    const int refYear = today.Month > 6 ? today.Year : today.Year - 1;
    const int refMonth = today.Month > 6 ? today.Month - 6 : today.Month + 6;
    if (p.Year != refYear) return p.Year > refYear;
    if (p.Month != refMonth) return p.Month > refMonth;
    return p.Day >= today.Day;
}

TDateTime DisplayMTime(const TFTPListOutputItem& entry) {
    return entry.MTimeUtc != 0 ? UtcToLocal(entry.MTimeUtc) : entry.MTimeLocal;
}

std::string MlsTimestamp(TDateTime utc) {
    const TDateParts p = DecodeDateTime(utc);
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%4d%2d%2d%2d%2d%2d", p.Year, p.Month, p.Day, p.Hour,
                          p.Minute, p.Second);
    if (p.Millisecond != 0) n += std::snprintf(buf + n, sizeof buf - n, ".%3d", p.Millisecond);
    std::string out(buf, static_cast<size_t>(n));
    for (char& c : out)
        if (c == ' ') c = '0';
    return out;
}

TDateTime FactModifyUtc(const TFTPListOutputItem& entry) {
    return FactUtc(entry.MTimeUtc, entry.MTimeLocal);
}

TDateTime FactCreateUtc(const TFTPListOutputItem& entry) {
    return FactUtc(entry.CTimeUtc, entry.CTimeLocal);
}

}  // namespace tessor::ftp::listing
