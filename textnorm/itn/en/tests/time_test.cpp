/*
 * Pins how spoken English clock times are read and written. Parse takes hour-and-minute forms,
 * "past" and "to" forms, and optional day-part and time-zone words, then writes a padded HH:MM
 * with whatever suffixes were spoken. Many rows guard against ambiguity: a phrase that could also
 * be a count or a score is left alone until another word marks it as a time.
 */
#include "textnorm/itn/en/time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace itn_en_time_test {

namespace en_time = textnorm::itn::en::time;

struct Case {
    const char* input;
    std::optional<std::string> expected;
};

TEST(EnTime, GoldenTable) {
    // "To" forms count back from the named hour: "quarter to five" is 5 - 1 = 4 and 60 - 15 = 45,
    // and one wraps back to 12. "Ten thirty" needs a marker such as "p m", while "seven thirty"
    // does not. Suffix and zone follow the case of the input, and the hour is not shifted for
    // "p.m.".
    const Case cases[] = {
        {"seven", std::nullopt},
        {"seven p m", "07:00 p.m."},
        {"SEVEN P M", "07:00 P.M."},
        {"seven P m", "07:00 p.m."},
        {"seven pm", "07:00 p.m."},
        {"seven AM", "07:00 A.M."},
        {"seven thirty", "07:30"},
        {"ten thirty", std::nullopt},
        {"ten thirty p m", "10:30 p.m."},
        {"ten oh five", "10:05"},
        {"twelve oh five", "12:05"},
        {"seven o five", "07:05"},
        {"seven twenty five", "07:25"},
        {"seven in the morning", "07:00 a.m."},
        {"seven thirty in the afternoon", "07:30 p.m."},
        {"eight in the evening", "08:00 p.m."},
        {"quarter to one", "12:45"},
        {"quarter to five", "04:45"},
        {"quarter past twelve", "12:15"},
        {"quarter past seven", "07:15"},
        {"quarter past twenty five", "25:15"},
        {"half past nine p m", "09:30 p.m."},
        {"half past ten", "10:30"},
        {"ten to five", std::nullopt},  // a count or a score until a word makes it a time
        {"at ten to five", "at 04:50"},
        {"Until ten to five", "Until 04:50"},
        {"won five to three", std::nullopt},
        {"ten to five in the evening", "04:50 p.m."},
        {"five minutes to one", "12:55"},
        {"twenty minutes to ten", "09:40"},
        {"it is ten to five p m", "it is 04:50 p.m."},
        {"It Is ten to five p m", "It Is 04:50 p.m."},
        {"seven o'clock", "07:00"},
        {"seven oclock", "07:00"},
        {"seven o'clock g m t", "07:00 gmt"},
        {"seven e s t", "07:00 est"},
        {"seven E S T", "07:00 EST"},
        {"seventeen e s t", "17:00 est"},
        {"seven thirty p m e s t", "07:30 p.m. est"},
        {"seven pst", "07:00 pst"},
        {"seven sixty", std::nullopt},
        {"seven twenty ten", std::nullopt},
        {"thirteen thirty", std::nullopt},
        {"twenty five p m", std::nullopt},
        {"sixty to five", std::nullopt},
        {"p m", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(en_time::parse(c.input), c.expected) << c.input;
    }
}

// The flag holds back only the bare "ten to five"; a "p m" overrides it, and "seven thirty"
// converts either way.
TEST(EnTime, SmallNumbersFlagKeepsBareMinutesTo) {
    EXPECT_EQ(en_time::parse_with_options("ten to five", true), std::nullopt);
    EXPECT_EQ(en_time::parse_with_options("at ten to five", false), "at 04:50");
    EXPECT_EQ(en_time::parse_with_options("ten to five p m", true), "04:50 p.m.");
    EXPECT_EQ(en_time::parse_with_options("seven thirty", true), "07:30");
}

// No hour comes before hour zero; an hour past the integer range is no hour.
TEST(EnTime, HoursOutsideTheClockAreDeclined) {
    EXPECT_EQ(en_time::parse("quarter to zero"), std::nullopt);
    EXPECT_EQ(en_time::parse("quarter past nine sextillion"), std::nullopt);
    // "Past" forms set no 24-hour limit, and two digits are a minimum width, so a long hour is
    // written in full.
    EXPECT_EQ(en_time::parse("quarter past one million"), "1000000:15");
}

// Parts are joined with single spaces in the order time, suffix, zone, and an absent one leaves no
// gap. The hour is written as given: 17 with "a.m." stays 17.
TEST(EnTime, FormatTime) {
    EXPECT_EQ(en_time::format_time(7, 5, std::nullopt, std::nullopt), "07:05");
    EXPECT_EQ(en_time::format_time(12, 45, "p.m.", std::nullopt), "12:45 p.m.");
    EXPECT_EQ(en_time::format_time(7, 0, std::nullopt, "est"), "07:00 est");
    EXPECT_EQ(en_time::format_time(17, 30, "a.m.", "gmt"), "17:30 a.m. gmt");
}

}  // namespace itn_en_time_test
