#include "MandarinText.h"

#include <gtest/gtest.h>

namespace mandarin_text_tests {

namespace T = ombrisonic::mandarintext;

// The shortcut must split and key exactly as the Unicode services do.
TEST(MandarinText, ShortcutAgreesWithTheUnicodeServices) {
    for (const std::string text : {"", "你好，世界。", "我用iPhone 2个", "a\r\nb", "e\u0301", "か\u3099", "行\uFE00",
                                   "\uF900", "\U00020000x", "ㄋㄧ3", "〇一"}) {
        EXPECT_EQ(T::characters(text), ombrisonic::g2ptext::graphemes(text)) << text;
        EXPECT_EQ(T::composedKey(text), ombrisonic::g2ptext::nfc(text)) << text;
    }
    EXPECT_TRUE(T::isComposedAsIs("你好ab"));
    EXPECT_FALSE(T::isComposedAsIs("e\u0301"));
}

}  // namespace mandarin_text_tests
