#include "ombrisonic/g2p/japanese/JapaneseSpokenForms.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

// Telephone numbers digit by digit, their groups joined by の; a count stays a count.
TEST(JapaneseSpokenFormsTest, TelephoneNumbers) {
    const std::pair<const char*, const char*> rows[] = {
        {"電話番号は03-1234-5678です。", "電話番号はゼロサンのイチニーサンヨンのゴーロクナナハチです。"},
        {"携帯は090-2468-1357です", "携帯はゼロキューゼロのニーヨンロクハチのイチサンゴーナナです"},
        {"フリーダイヤル0120-123-456", "フリーダイヤルゼロイチニーゼロのイチニーサンのヨンゴーロク"},
        {"(06) 6123-4567まで", "ゼロロクのロクイチニーサンのヨンゴーロクナナまで"},
        {"+81 3-1234-5678", "プラスハチイチのサンのイチニーサンヨンのゴーロクナナハチ"},
        {"携帯09012345678", "携帯ゼロキューゼロのイチニーサンヨンのゴーロクナナハチ"},
        {"人口は1234567人", "人口は1234567人"},
        {"2024-03-05に", "2024年3月5日に"},  // a date, no telephone number: written as the reader reads dates
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(JapaneseSpokenForms::rewrite(text), expected) << text;
}

// Temperatures below zero with マイナス and ど (in kana, whatever the dictionary);
// other units in katakana.
TEST(JapaneseSpokenFormsTest, SignsAndUnits) {
    const std::pair<const char*, const char*> rows[] = {
        {"今日は-3℃です。", "今日はマイナス3どです。"},
        {"最低気温−12°C", "最低気温マイナス12ど"},
        {"気温は25℃", "気温は25ど"},
        {"華氏で50℉", "華氏でかし50ど"},
        {"時速60km/hで走る", "時速60キロメートルで走る"},
        {"100km/hまで", "時速100キロメートルまで"},
        {"5kgの荷物", "5キログラムの荷物"},
        {"3.5 kmの道", "3.5キロメートルの道"},
        {"500mlと2L", "500ミリリットルと2リットル"},
        {"風速10m/s", "風速10メートル毎秒"},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(JapaneseSpokenForms::rewrite(text), expected) << text;
}

TEST(JapaneseSpokenFormsTest, TelephoneDigits) {
    EXPECT_EQ(JapaneseSpokenForms::telephoneDigits("0123456789"), "ゼロイチニーサンヨンゴーロクナナハチキュー");
    EXPECT_EQ(JapaneseSpokenForms::rewrite("数字なし"), "数字なし");
}

}  // namespace
}  // namespace ombrisonic
