// Date-time arithmetic of the listings: splitting a date-time value into its
// parts, local <-> UTC conversion, the "recent date" test of long lines, the
// displayed modification time and the MLSx timestamp.
#pragma once
#include <string>

#include "ftp/date_time.h"

namespace tessor::ftp {

struct TFTPListOutputItem;

namespace listing {

struct TDateParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

struct TCivilDate {
    int Year = 1899, Month = 12, Day = 30;
};

// Rounded to the nearest millisecond; the date part is the whole-day part and
// the time the fraction. A value that is not finite or lies outside the years
// 1 to 9999 is taken as 0 (unknown).
TDateParts DecodeDateTime(TDateTime value);
TDateTime EncodeDateTime(const TDateParts& parts);

// Conversions use the offset of local time from UTC in force at the converted
// moment itself (daylight saving as it was then), not today's. They throw
// TFTPError with the system's error text when the system cannot say.
TDateTime LocalToUtc(TDateTime local);
TDateTime UtcToLocal(TDateTime utc);

// Today's local date (throws as above).
TCivilDate TodayLocal();

// True when `value` lies at most six months before `today` (or after it).
bool IsRecentDate(TDateTime value, const TCivilDate& today);

// The entry's modification time in local time: MTimeUtc converted when it is
// known, else MTimeLocal as it is.
TDateTime DisplayMTime(const TFTPListOutputItem& entry);

// yyyymmddhhmmss, then ".mmm" when the milliseconds are not 0 (UTC value in).
std::string MlsTimestamp(TDateTime utc);

// The modification time as UTC for the facts: MTimeUtc, else MTimeLocal
// converted; 0 when neither is known. Same for the creation time. A failing
// conversion throws TFTPError("Failed attempting to retrieve time zone information.").
TDateTime FactModifyUtc(const TFTPListOutputItem& entry);
TDateTime FactCreateUtc(const TFTPListOutputItem& entry);

}  // namespace listing
}  // namespace tessor::ftp
