/*
 * Checks the day arithmetic of CalendarHelper and the date texts of DateFormatter at fixed
 * instants, so the machine's clock and zone do not matter. The instants lie around 28 March 2026
 * in Berlin, the day before the clocks go forward, where a calendar day and 24 hours are not the
 * same. Locale, zone and current time reach the classes through a DateEnvironment.
 */
#include "talvero/pages/CalendarHelper.h"
#include "talvero/pages/DateFormatter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pages = talvero::pages;

namespace {

// Seconds since 1970 as a time point.
pages::TimePoint at(long long seconds) { return pages::TimePoint(std::chrono::seconds(seconds)); }

// The clock stands still: it holds a copy of `now` and returns it on every call.
pages::DateEnvironment berlin(pages::TimePoint now) {
    return {"en_US", "Europe/Berlin", [now] { return now; }};
}

// 2026-03-28 12:00 in Berlin (UTC+1); the clocks go forward on 2026-03-29 at 02:00.
constexpr long long kMarch28Noon = 1774695600;
constexpr long long kMarch28Midnight = 1774652400;  // 2026-03-28 00:00 +01:00

}  // namespace

TEST(CalendarHelperTest, StartOfDayInTheZone) {
    const pages::CalendarHelper calendar(berlin(at(kMarch28Noon)));
    EXPECT_EQ(calendar.startOfDay(at(kMarch28Noon)), at(kMarch28Midnight));
    EXPECT_EQ(calendar.startOfDay(at(kMarch28Midnight)), at(kMarch28Midnight));
    // One second before midnight belongs to the 27th, a normal day that began 86,400 seconds
    // earlier.
    EXPECT_EQ(calendar.startOfDay(at(kMarch28Midnight - 1)), at(kMarch28Midnight - 86400));
}

TEST(CalendarHelperTest, CalendarDayStepsKeepTheWallClockAcrossDaylightSaving) {
    const pages::CalendarHelper calendar(berlin(at(kMarch28Noon)));
    // Noon on the 28th to noon on the 29th is 23 hours: the day is shorter.
    EXPECT_EQ(calendar.addingDays(at(kMarch28Noon), 1), at(kMarch28Noon + 23 * 3600));
    EXPECT_EQ(calendar.addingDays(at(kMarch28Noon + 23 * 3600), -1), at(kMarch28Noon));
    EXPECT_EQ(calendar.addingDays(at(kMarch28Noon), 0), at(kMarch28Noon));
    // 23 hours count as a full day here, which dividing by 86,400 seconds would turn into 0.
    EXPECT_EQ(calendar.daysBetween(at(kMarch28Noon), at(kMarch28Noon + 23 * 3600)), 1);
    // No clock change lies between 18 and 28 March, so plain 24-hour days are right for this step.
    EXPECT_EQ(calendar.daysBetween(at(kMarch28Noon), at(kMarch28Noon - 10 * 86400)), -10);
    EXPECT_EQ(calendar.daysBetween(at(kMarch28Midnight), at(kMarch28Midnight + 86399)), 0);
}

TEST(CalendarHelperTest, TodayFollowsTheInjectedClockAndZone) {
    const pages::CalendarHelper berlinCalendar(berlin(at(kMarch28Noon)));
    EXPECT_TRUE(berlinCalendar.isToday(at(kMarch28Midnight)));
    EXPECT_TRUE(berlinCalendar.isToday(at(kMarch28Midnight + 86399)));
    EXPECT_FALSE(berlinCalendar.isToday(at(kMarch28Midnight + 86400)));
    EXPECT_FALSE(berlinCalendar.isToday(at(kMarch28Midnight - 1)));
    // 23:30 UTC on the 27th is already the 28th in Berlin, still the 27th in New York.
    const pages::CalendarHelper newYork({"en_US", "America/New_York", [] { return at(kMarch28Noon); }});
    EXPECT_TRUE(berlinCalendar.isSameDay(at(kMarch28Midnight + 1800), at(kMarch28Noon)));
    // The two instants are 19:30 on the 27th and 07:00 on the 28th in New York.
    EXPECT_FALSE(newYork.isSameDay(at(kMarch28Midnight + 1800), at(kMarch28Noon)));
    EXPECT_FALSE(newYork.isToday(at(kMarch28Midnight + 1800)));
}

TEST(CalendarHelperTest, AnUnknownZoneIsAnError) {
    // The constructor itself must throw, so the empty clock is never needed.
    EXPECT_THROW(pages::CalendarHelper({"en_US", "Mars/Olympus", {}}), std::invalid_argument);
}

TEST(DateFormatterTest, SkeletonsFollowTheLocale) {
    struct Row {
        const char* locale;
        const char* skeleton;
        const char* expected;
    };
    // A skeleton names the fields, and the locale decides their order and punctuation. "Hm" asks
    // for the 24-hour clock even in en_US.
    const Row rows[] = {
        {"en_US", "yMMMd", "Mar 28, 2026"},
        {"de_DE", "yMMMd", "28. März 2026"},
        {"en_US", "EEEE", "Saturday"},
        {"fr_FR", "EEEE d MMMM", "samedi 28 mars"},
        {"en_GB", "yMd", "28/03/2026"},
        {"en_US", "Hm", "12:00"},
    };
    for (const Row& row : rows) {
        const pages::DateFormatter formatter({row.locale, "Europe/Berlin", {}}, row.skeleton);
        EXPECT_EQ(formatter.format(at(kMarch28Noon)), row.expected) << row.locale << " " << row.skeleton;
    }
}

TEST(DateFormatterTest, TheZoneMovesTheDay) {
    const pages::DateFormatter tokyo({"en_US", "Asia/Tokyo", {}}, "MMMd");
    const pages::DateFormatter honolulu({"en_US", "Pacific/Honolulu", {}}, "MMMd");
    // That is 08:00 on the 28th in Tokyo and 13:00 on the 27th in Honolulu.
    const auto time = at(kMarch28Midnight + 3600);  // 2026-03-27 23:00 UTC
    EXPECT_EQ(tokyo.format(time), "Mar 28");
    EXPECT_EQ(honolulu.format(time), "Mar 27");
    // The pattern is what the skeleton "MMMd" became for en_US, with the space added.
    EXPECT_EQ(tokyo.pattern(), "MMM d");
}
