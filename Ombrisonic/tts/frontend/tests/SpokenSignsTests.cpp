#include "ombrisonic/tts/frontend/SpokenSigns.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using Language = RuvoTextNormalizer::Language;

// Each sign in the language's words, in its word order; the digits stay for
// the number reader after it.
TEST(SpokenSignsTest, SignsInTheLanguagesWords) {
    struct Row {
        Language language;
        const char* text;
        const char* spoken;
    };
    const Row rows[] = {
        {Language::mandarin, "比分3:1。", "比分3比1。"},
        {Language::mandarin, "涨了48.1 %", "涨了百分之48.1"},
        {Language::mandarin, "花了790 ¥", "花了790元"},
        {Language::mandarin, "只要¥12.50", "只要¥12.50"},  // the number reader reads it with its unit
        {Language::mandarin, "吃了2/5", "吃了5分之2"},
        {Language::mandarin, "升级到v2.1.3了", "升级到版本2点1点3了"},
        {Language::mandarin, "8 + 4 = 12", "8加4等于12"},
        {Language::mandarin, "气温-5°C", "气温零下摄氏5度"},
        {Language::mandarin, "等100 ms", "等100毫秒"},
        {Language::japanese, "結果は9:3です", "結果は9たい3です"},
        {Language::japanese, "8 + 4 = 12", "8たす4イコール12"},
        {Language::japanese, "€2.50です", "2.50ユーロです"},
        {Language::japanese, "¥1,000です", "¥1,000です"},  // the G2P reads it in yen
        {Language::japanese, "メモ#6", "メモ6ばん"},
        {Language::spanish, "Dijo 2 \u00BD y se fue.", "Dijo 2 y un medio y se fue."},
        {Language::spanish, "Costó 12.50 $.", "Costó 12.50 dólares."},
        {Language::spanish, "Vimos 1/4 y 3/4.", "Vimos 1 cuarto y 3 cuartos."},
        {Language::spanish, "Vimos 192.168.0.1:8080.", "Vimos 192 punto 168 punto 0 punto 1 puerto 8080."},
        {Language::french, "On a vu 2001:db8::1.", "On a vu 2 0 0 1 deux-points D B 8 deux-points deux-points 1."},
        {Language::french, "On a vu [2001:db8::1]:8080.", "On a vu 2 0 0 1 deux-points D B 8 deux-points deux-points 1 port 8080."},
        {Language::spanish, "Vimos 77 K y 4K.", "Vimos 77 kelvin y 4K."},
        {Language::french, "Il fait -3 °C et #Linux @anna", "Il fait moins 3 degrés Celsius et hashtag Linux arobase anna"},
        {Language::hindi, "\u0928\u0924\u0940\u091C\u093E 3:1", "\u0928\u0924\u0940\u091C\u093E 3 \u0905\u0928\u0941\u092A\u093E\u0924 1"},
        // A number dialled abroad: its plus said, each digit for the number words.
        {Language::spanish, "Llama al +34 91 123 45 67.", "Llama al m\u00E1s 3 4, 9 1, 1 2 3, 4 5, 6 7."},
        {Language::english, "3:1 & 2 + 2", "3:1 & 2 + 2"},  // the English voices have their own step
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SpokenSigns::speak(row.text, row.language), row.spoken) << row.text;
    }
}

}  // namespace
}  // namespace ombrisonic
