// Listing dates: date-time values and their parts, the six-month rule, MLSx
// timestamps, and local <-> UTC conversion at the converted date.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "ftp/list_output.h"
#include "ftp/list_time.h"

#include "list_test_support.h"

namespace tessor::ftp::listing {
namespace {

// Central European time with its daylight-saving rule, needing no zone files:
// UTC+1 in winter, UTC+2 from the last Sunday of March to the last of October.
constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(ListDateTime, KnownValues) {
    struct Case {
        TDateTime value;
        TDateParts parts;
    } cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0, 0}},
        {25569.0, {1970, 1, 1, 0, 0, 0, 0}},
        {25569.5, {1970, 1, 1, 12, 0, 0, 0}},
        {39087.0, {2007, 1, 5, 0, 0, 0, 0}},
        {36585.0, {2000, 2, 29, 0, 0, 0, 0}},
        {2958465.0, {9999, 12, 31, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TDateParts p = DecodeDateTime(c.value);
        EXPECT_EQ(p.Year, c.parts.Year) << c.value;
        EXPECT_EQ(p.Month, c.parts.Month) << c.value;
        EXPECT_EQ(p.Day, c.parts.Day) << c.value;
        EXPECT_EQ(p.Hour, c.parts.Hour) << c.value;
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.parts), c.value);
    }
}

TEST(ListDateTime, RoundTripKeepsEveryPartToTheMillisecond) {
    const TDateParts samples[] = {
        {2007, 1, 5, 14, 3, 0, 0},   {2007, 1, 5, 11, 3, 0, 5},   {2007, 1, 5, 11, 3, 0, 50},
        {1999, 12, 31, 23, 59, 59, 999}, {2038, 1, 19, 3, 14, 8, 0}, {2024, 2, 29, 0, 0, 1, 1},
    };
    for (const TDateParts& in : samples) {
        const TDateParts out = DecodeDateTime(EncodeDateTime(in));
        EXPECT_EQ(out.Year, in.Year);
        EXPECT_EQ(out.Month, in.Month);
        EXPECT_EQ(out.Day, in.Day);
        EXPECT_EQ(out.Hour, in.Hour);
        EXPECT_EQ(out.Minute, in.Minute);
        EXPECT_EQ(out.Second, in.Second);
        EXPECT_EQ(out.Millisecond, in.Millisecond) << in.Year << "-" << in.Month << "-" << in.Day;
    }
}

TEST(ListDateTime, NearlyWholeDayRoundsToTheNextDay) {
    const TDateParts p = DecodeDateTime(39087.0 - 1e-10);
    EXPECT_EQ(p.Day, 5);
    EXPECT_EQ(p.Hour, 0);
}

TEST(ListDateTime, ValuesOutsideTheCalendarCountAsUnknown) {
    for (double bad : {1e300, -1e300, 3e6, -7e5, std::nan("")}) {
        const TDateParts p = DecodeDateTime(bad);
        EXPECT_EQ(p.Year, 1899) << bad;
        EXPECT_EQ(p.Month, 12);
        EXPECT_EQ(p.Day, 30);
    }
}

TEST(ListDateTime, MlsTimestamp) {
    struct Case {
        TDateTime value;
        const char* text;
    } cases[] = {
        {At(2007, 1, 5, 11, 3, 0), "20070105110300"},
        {At(2007, 1, 5, 11, 3, 0, 5), "20070105110300.005"},
        {At(2007, 1, 5, 11, 3, 0, 50), "20070105110300.050"},
        {At(2007, 1, 5, 11, 3, 0, 500), "20070105110300.500"},
        {At(1999, 12, 31, 23, 59, 59), "19991231235959"},
        {At(812, 3, 4, 5, 6, 7), "08120304050607"},
    };
    for (const Case& c : cases) EXPECT_EQ(MlsTimestamp(c.value), c.text);
}

TEST(ListDateTime, SixMonthRule) {
    struct Case {
        TCivilDate today;
        TDateTime value;
        bool recent;
    } cases[] = {
        // Today 5 July 2007: the boundary is 5 January 2007.
        {{2007, 7, 5}, At(2007, 1, 5, 14, 3), true},
        {{2007, 7, 5}, At(2007, 1, 4, 23, 59), false},
        {{2007, 7, 5}, At(2007, 2, 1), true},
        {{2007, 7, 5}, At(2006, 12, 31), false},
        {{2007, 7, 5}, At(2007, 7, 5, 23, 0), true},
        {{2007, 7, 5}, At(2008, 1, 1), true},           // the future is recent
        {{2007, 7, 5}, At(2006, 1, 20), false},          // same month a year earlier
        {{2007, 7, 5}, At(2005, 8, 1), false},
        // Today 10 March 2007: the boundary is 10 September 2006.
        {{2007, 3, 10}, At(2006, 9, 10), true},
        {{2007, 3, 10}, At(2006, 9, 9), false},
        {{2007, 3, 10}, At(2006, 10, 1), true},
        {{2007, 3, 10}, At(2006, 8, 31), false},
        {{2007, 3, 10}, At(2005, 9, 10), false},
        // Today 31 December: the boundary month June has no day 31.
        {{2007, 12, 31}, At(2007, 6, 30), false},
        {{2007, 12, 31}, At(2007, 7, 1), true},
    };
    for (const Case& c : cases) {
        const TDateParts p = DecodeDateTime(c.value);
        EXPECT_EQ(IsRecentDate(c.value, c.today), c.recent)
            << "today " << c.today.Year << "-" << c.today.Month << "-" << c.today.Day << ", date "
            << p.Year << "-" << p.Month << "-" << p.Day;
    }
}

TEST(ListDateTime, TodayIsTheLocalDate) {
    const time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const TCivilDate today = TodayLocal();
    // Around midnight the two readings may fall on either side of it.
    if (tm.tm_hour == 23 && tm.tm_min == 59) GTEST_SKIP() << "too close to midnight";
    EXPECT_EQ(today.Year, tm.tm_year + 1900);
    EXPECT_EQ(today.Month, tm.tm_mon + 1);
    EXPECT_EQ(today.Day, tm.tm_mday);
}

// Each conversion uses the offset in force on the converted date: winter
// dates are one hour from UTC, summer dates two, whatever the season now.
TEST(ListTimeZone, ConversionUsesTheOffsetOfTheConvertedDate) {
    FixedZone zone(kCentralEurope);
    struct Case {
        TDateTime local, utc;
    } cases[] = {
        {At(2007, 1, 5, 12, 3, 0), At(2007, 1, 5, 11, 3, 0)},
        {At(2007, 7, 5, 13, 3, 0), At(2007, 7, 5, 11, 3, 0)},
        {At(2007, 7, 5, 1, 30, 0, 250), At(2007, 7, 4, 23, 30, 0, 250)},
        {At(2007, 3, 25, 1, 59, 59), At(2007, 3, 25, 0, 59, 59)},     // just before the switch
        {At(2007, 3, 25, 3, 0, 0), At(2007, 3, 25, 1, 0, 0)},         // just after it
        {At(2006, 12, 31, 0, 30, 0), At(2006, 12, 30, 23, 30, 0)},
        {At(2007, 10, 28, 1, 30, 0), At(2007, 10, 27, 23, 30, 0)},   // summer time, before the change back
        {At(2007, 10, 28, 2, 30, 0), At(2007, 10, 28, 1, 30, 0)},    // the repeated hour: read as winter time
        {At(2007, 10, 28, 3, 0, 0), At(2007, 10, 28, 2, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MlsTimestamp(LocalToUtc(c.local)), MlsTimestamp(c.utc)) << MlsTimestamp(c.local);
        EXPECT_EQ(MlsTimestamp(UtcToLocal(c.utc)), MlsTimestamp(c.local)) << MlsTimestamp(c.utc);
    }
}

TEST(ListTimeZone, UtcZoneLeavesValuesAlone) {
    FixedZone zone("UTC0");
    const TDateTime t = At(2011, 6, 15, 8, 9, 10, 11);
    EXPECT_EQ(MlsTimestamp(LocalToUtc(t)), "20110615080910.011");
    EXPECT_EQ(MlsTimestamp(UtcToLocal(t)), "20110615080910.011");
}

TEST(ListTimeZone, DisplayedAndFactTimes) {
    FixedZone zone(kCentralEurope);
    TFTPListOutputItem local;
    local.MTimeLocal = At(2007, 7, 5, 13, 3, 0);
    EXPECT_EQ(MlsTimestamp(DisplayMTime(local)), "20070705130300");
    EXPECT_EQ(MlsTimestamp(FactModifyUtc(local)), "20070705110300");

    TFTPListOutputItem utc;
    utc.MTimeLocal = At(2000, 1, 1);            // ignored while the UTC time is known
    utc.MTimeUtc = At(2007, 1, 5, 11, 3, 0);
    EXPECT_EQ(MlsTimestamp(DisplayMTime(utc)), "20070105120300");
    EXPECT_EQ(MlsTimestamp(FactModifyUtc(utc)), "20070105110300");

    TFTPListOutputItem created;
    created.CTimeLocal = At(2007, 1, 5, 12, 0, 0);
    EXPECT_EQ(MlsTimestamp(FactCreateUtc(created)), "20070105110000");

    TFTPListOutputItem unknown;
    EXPECT_EQ(FactModifyUtc(unknown), 0.0);
    EXPECT_EQ(FactCreateUtc(unknown), 0.0);
    EXPECT_EQ(DisplayMTime(unknown), 0.0);
}

}  // namespace
}  // namespace tessor::ftp::listing
