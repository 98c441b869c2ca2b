#include "ombrisonic/g2p/mandarin/MandarinNumberNormalizer.h"
#include "ombrisonic/g2p/mandarin/MandarinSpokenForms.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

// What the Mandarin voice hands its G2P: the spoken forms, then the number reader.
std::string spoken(const std::string& text) {
    return MandarinNumberNormalizer::normalize(MandarinSpokenForms::rewrite(text));
}

// Telephone numbers digit by digit in the groups a speaker makes, with 幺 for one;
// a count of the same digits stays a count.
TEST(MandarinSpokenFormsTest, TelephoneNumbers) {
    const std::pair<const char*, const char*> rows[] = {
        {"我的手机号码是13812345678。", "我的手机号码是幺三八，幺二三四，五六七八。"},
        {"请拨打13900139000联系我们", "请拨打幺三九，零零幺三，九零零零联系我们"},
        {"号码：15012345678", "号码：幺五零，幺二三四，五六七八"},
        {"电话：010-8888-6666", "电话：零幺零，八八八八，六六六六"},
        {"客服热线400-800-8888", "客服热线四零零，八零零，八八八八"},
        {"联系电话 021-61234567", "联系电话 零二幺，六幺二三四五六七"},
        {"拨打10086查询", "拨打幺零零八六查询"},
        {"电话是88886666", "电话是八八八八六六六六"},
        {"全县有13812345人", "全县有一千三百八十一万二千三百四十五人"},
        {"会议定在2024-03-05。", "会议定在二零二四年三月五日。"},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(spoken(text), expected) << text;
}

// Temperatures below zero with 零下 and their unit; other units in characters.
TEST(MandarinSpokenFormsTest, SignsAndUnits) {
    const std::pair<const char*, const char*> rows[] = {
        {"今天气温-5℃。", "今天气温零下五摄氏度。"},
        {"夜里降到−12°C", "夜里降到零下十二摄氏度"},
        {"白天30℃左右", "白天三十摄氏度左右"},
        {"体温36.5℃", "体温三十六点五摄氏度"},
        {"华氏-3°F", "华氏零下三华氏度"},
        {"限速60km/h", "限速六十公里每小时"},
        {"重5kg，长3.5km", "重五公斤，长三点五公里"},
        {"跑了100 m", "跑了一百米"},
        {"每瓶500ml", "每瓶五百毫升"},
        {"时速80mph", "时速八十英里每小时"},
        {"差值-5", "差值-五"},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(spoken(text), expected) << text;
}

TEST(MandarinSpokenFormsTest, TelephoneDigits) {
    EXPECT_EQ(MandarinSpokenForms::telephoneDigits("0123456789"), "零幺二三四五六七八九");
    EXPECT_EQ(MandarinSpokenForms::telephoneDigits("a1-2"), "幺二");
    EXPECT_EQ(MandarinSpokenForms::rewrite("没有数字"), "没有数字");
}

}  // namespace
}  // namespace ombrisonic
