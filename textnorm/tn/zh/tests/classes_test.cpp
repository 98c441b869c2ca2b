/*
 * Pins the Chinese readings class by class, each as a table of written forms and the words
 * expected for them. A row holding none means the parser must refuse the text, so that another
 * reading or the plain text can be used. The refusals matter as much as the readings, because they
 * draw the borders between classes: the same digits may be a decimal, a grouped integer or a
 * telephone number. expect_table runs one parse function over one table.
 */
#include "textnorm/tn/zh/cardinal.h"
#include "textnorm/tn/zh/date.h"
#include "textnorm/tn/zh/decimal.h"
#include "textnorm/tn/zh/measure.h"
#include "textnorm/tn/zh/money.h"
#include "textnorm/tn/zh/ordinal.h"
#include "textnorm/tn/zh/telephone.h"
#include "textnorm/tn/zh/time.h"
#include "textnorm/tn/zh/whitelist.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace textnorm::tn::zh {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;
// Short name for the empty optional, which keeps the refused rows readable.
constexpr std::nullopt_t none = std::nullopt;

// Years are read digit by digit, while months and days are read as numbers: 2024 is "er ling er
// si" but day 32 would be a number out of range.
TEST(ZhDate, Forms) {
    // Numeric dates put the day before the month unless the year leads: "5/1/2024" is 5 January,
    // and "1/13/2024" is refused because 13 cannot be a month. A decade must end in zero, so
    // "1990s" reads and "1995s" does not. The year loses its leading zero in "0824/1/5". In
    // English dates the case of the month name, a final comma and a final full stop do not matter.
    const OptionalGolden rows[] = {
        {"1990s", "yi jiu jiu ling nian dai"},
        {"1995s", none},
        {"990s", none},
        {"2024年1月5日", "er ling er si nian yi yue wu ri"},
        {"2024年", "er ling er si nian"},
        {"2024 年", none},  // no year piece and nothing else
        {"3月", "san yue"},
        {"2024年13月", none},
        {"15日", none},
        {"1月5号", "yi yue wu ri"},
        {"2024年1月32日", none},
        // Nothing written is dropped unsaid: a number out of range, words
        // around the date or a year that is no year make it no date.
        {"2024年1月32", none},
        {"2024年1月", "er ling er si nian yi yue"},
        {"会议在 2024年1月5日 开始", none},
        {"2024年1月5日 开始", none},
        {"在2024年", none},
        {"3月x", none},
        {"约3月", none},
        {"1月5号了", none},
        {"2024年1月99999999999", none},
        {"January 5, 2024", "er ling er si nian yi yue wu ri"},
        {"March 3rd", "san yue san ri"},
        {"january 5 2024.", "er ling er si nian yi yue wu ri"},
        {"January 5, abc", none},
        {"January 5,", "yi yue wu ri"},
        {"January 5, 2024 ok", none},
        {"January", none},
        {"Januaryx 5", none},
        {"January 32", none},
        {"2024/01/05", "er ling er si nian yi yue wu ri"},
        {"5/1/2024", "er ling er si nian yi yue wu ri"},
        {"5-1-24", "er si nian yi yue wu ri"},
        {"0824/1/5", "ba er si nian yi yue wu ri"},
        {"5.1.2024", none},
        {"1/13/2024", none},
        {"2024-01", none},
    };
    expect_table(date::parse, rows);
}

// Fraction digits are spelled singly and zeros at the end are kept: "0.050" is "ling dian ling wu
// ling".
TEST(ZhDecimal, OnlyAFullStopSeparates) {
    // A missing whole part is read as "ling", but a missing fraction is refused. In the last row
    // the whole part is one above the int64 maximum.
    const OptionalGolden rows[] = {
        {"0.25", "ling dian er wu"},
        {"-.5", "fu ling dian wu"},
        {"0.5 yi", "ling dian wu yi"},
        {"1.5wan", "yi dian wu wan"},
        {"0.050", "ling dian ling wu ling"},
        {"1,5", none},
        {"1.2.3", none},
        {"5.", none},
        {"1,234.5", none},
        {"yi", none},
        {"+1.5", none},
        {"9223372036854775808.5", none},
    };
    expect_table(decimal::parse, rows);
}

// Yuan amounts split into yuan, jiao and fen, while other currencies are read as a decimal before
// the currency name.
TEST(ZhMoney, YuanAndOtherCurrencies) {
    // Extra yuan decimals are cut, not rounded: "¥1.999" gives nine jiao and nine fen. Dollar
    // cents are padded to two digits, so "$1.5" ends in "wu ling", yet "$2.00" drops its zero
    // cents. A zero yuan part goes unsaid in "¥0.05", but a zero total still reads "ling yuan".
    const OptionalGolden rows[] = {
        {"¥10", "shi yuan"},
        {"¥1.5", "yi yuan wu jiao"},
        {"¥12.34", "shi er yuan san jiao si fen"},
        {"¥0.05", "wu fen"},
        {"¥0.00", "ling yuan"},
        {"¥1,000.5", "yi qian yuan wu jiao"},
        {"¥1.999", "yi yuan jiu jiao jiu fen"},
        {"100元", "yi bai yuan"},
        {"3.5元", "san yuan wu jiao"},
        {"1,000元", "yi qian yuan"},
        {"12,34元", none},
        {"¥100元", none},
        {"$1.5", "yi dian wu ling meiyuan"},
        {"$1.05", "yi dian ling wu meiyuan"},
        {"$2.00", "er meiyuan"},
        {"$0.0", "ling meiyuan"},
        {"€3", "san ouyuan"},
        {"£1,000", "yi qian yingbang"},
        {"$1.5yi", "yi dian wu yi meiyuan"},
        {"¥5wan", "wu wan yuan"},
        {"$1,000wan", "yi qian wan meiyuan"},
        {"$1.2.3wan", "yi bai er shi san meiyuan"},
        {"$1.5 wan", "yi dian wu wan meiyuan"},
        {"$", none},
        {"¥", none},
        {"5$", none},
        {"$99999999999999999999", none},
    };
    expect_table(money::parse, rows);
}

// The minus sign is spoken before "bai fen zhi", not between it and the number.
TEST(ZhMeasure, PercentagesAndUnits) {
    // Commas are accepted before a unit when they form groups of three, but not in percentages.
    // The one-letter unit "m" needs a space before it, whereas "5km" reads the same as "5 km".
    const OptionalGolden rows[] = {
        {"50%", "bai fen zhi wu shi"},
        {"-12.5%", "fu bai fen zhi shi er dian wu"},
        {"12.%", none},
        {"1,000%", none},
        {"5 km", "wu gongli"},
        {"5km", "wu gongli"},
        {"5m", none},
        {"5 m", "wu mi"},
        {"1.5 kg", "yi dian wu gongjin"},
        {"-3 °C", "fu san sheshidu"},
        {"100 km/h", "yi bai gongli mei xiaoshi"},  // the longest key wins over "h"
        {".5 kg", "ling dian wu gongjin"},
        {"1,000 km", "yi qian gongli"},  // a comma groups thousands, never a decimal mark
        {"1,234,567.5 m", "yi bai er shi san wan si qian wu bai liu shi qi dian wu mi"},
        {"1,5 km", none},
        {"12,34 km", none},
        {"5 MHz", "wu zhaohezi"},
        {"km", none},
    };
    expect_table(measure::parse, rows);
    // The helper applies the same border rule: a short unit needs the space, a longer one may
    // touch the digit but not another letter. A unit standing alone counts as an ending here,
    // although measure::parse refuses it for lack of a number.
    EXPECT_TRUE(measure::ends_with_unit("5 m", "m"));
    EXPECT_FALSE(measure::ends_with_unit("5m", "m"));
    EXPECT_TRUE(measure::ends_with_unit("5km", "km"));
    EXPECT_FALSE(measure::ends_with_unit("5xkm", "km"));
    EXPECT_TRUE(measure::ends_with_unit("km", "km"));
}

// Both written forms must lead to the same phrases, with "zheng" on the full hour and "ling"
// before a single-digit minute.
TEST(ZhTime, ColonAndMarkerForms) {
    // "24:00" and "12:60" sit just past the accepted limits. "3点半" is refused because 半 is not a
    // number.
    const OptionalGolden rows[] = {
        {"14:30", "shi si dian san shi fen"},
        {"9:05", "jiu dian ling wu fen"},
        {"12:00", "shi er dian zheng"},
        {"0:00", "ling dian zheng"},
        {"2:10", "er dian shi fen"},
        {"24:00", none},
        {"12:60", none},
        {"12:30:15", none},
        {":30", none},
        {"3点", "san dian zheng"},
        {"3点15分", "san dian shi wu fen"},
        {"10时5分", "shi dian ling wu fen"},
        {"3点 15 分", "san dian shi wu fen"},
        {"3点半", none},
        {"25点", none},
    };
    expect_table(time::parse, rows);
}

// parse wants visible groups, so the bare run "13800138000" is refused here even though
// parse_mobile accepts it.
TEST(ZhTelephone, RunsDigitByDigit) {
    // Hyphens, spaces, full stops and brackets all become the same comma pause, and a leading plus
    // is read "jia". A stray separator at either end refuses the whole span.
    const OptionalGolden rows[] = {
        {"010-8888-6666", "ling yi ling, ba ba ba ba, liu liu liu liu"},
        {"+86 10 8888 6666", "jia ba liu, yi ling, ba ba ba ba, liu liu liu liu"},
        {"(010) 8888.6666", "ling yi ling, ba ba ba ba, liu liu liu liu"},
        {"13800138000", none},
        {"010-888", none},
        {"010-8888-666a", none},
        {"010-8888-6666-", none},
        {". 010-8888-6666", none},  // the full stop belongs to the word before
        {"-010 8888 6666", none},
    };
    expect_table(telephone::parse, rows);
}

TEST(ZhOrdinalCardinalWhitelist, Readings) {
    // "第三" is refused because the digits after 第 must be ASCII.
    const OptionalGolden ordinals[] = {
        {"第3", "di san"},  {"第 12", "di shi er"}, {"21st", "di er shi yi"}, {"3th", "di san"},
        {"第0", none},      {"0th", none},          {"第", none},              {"第三", none},
        {"第3rd", none},
    };
    expect_table(ordinal::parse, ordinals);

    // Grouping is looser here than for money: "12,34" reads as 1234, while "12,34元" is refused.
    // "1.234.567" is a grouped integer, but "1.5" is left to the decimal class. Negative zero
    // keeps its sign, and the last row is one above the int64 maximum.
    const OptionalGolden cardinals[] = {
        {"1,234,567", "yi bai er shi san wan si qian wu bai liu shi qi"},
        {"1 234 567", "yi bai er shi san wan si qian wu bai liu shi qi"},
        {"-42", "fu si shi er"},
        {"-0", "fu ling"},
        {"12,34", "yi qian er bai san shi si"},
        {"1.234.567", "yi bai er shi san wan si qian wu bai liu shi qi"},
        {"1.5", none},  // a decimal, not fifteen
        {"- 5", none},
        {"12a", none},
        {"-", none},
        {"9223372036854775808", none},
    };
    expect_table(cardinal::parse, cardinals);

    // Spaces around the entry are ignored but letter case is not, so "DR." finds nothing.
    const OptionalGolden whitelist_rows[] = {
        {"Dr.", "boshi"}, {"Dr", "boshi"}, {"etc.", "deng deng"}, {"DR.", none}, {" Ltd. ", "youxian gongsi"},
    };
    expect_table(whitelist::parse, whitelist_rows);
}

}  // namespace
}  // namespace textnorm::tn::zh
