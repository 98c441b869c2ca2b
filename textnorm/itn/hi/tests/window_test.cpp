// The cardinal, money and measure passes end their search windows at the
// first word no number holds: a reading with the longest number part its
// pass takes still reads the same between other words of a sentence.

#include "textnorm/itn/hi/cardinal.h"
#include "textnorm/itn/hi/measure.h"
#include "textnorm/itn/hi/money.h"
#include "textnorm/text_util.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace itn_hi_window_test {

using Pass = std::string (*)(std::string_view);

struct Reading {
    Pass pass;
    std::string spoken;
};

// 250 025 050 250 in thirteen words: a number part longer than most.
const std::string& longNumber() {
    static const std::string words =
        "\u0926\u094B \u0938\u094C \u092A\u091A\u093E\u0938 \u0905\u0930\u092C "     // दो सौ पचास अरब
        "\u0926\u094B \u0938\u094C \u092A\u091A\u093E\u0938 \u0932\u093E\u0916 "     // दो सौ पचास लाख
        "\u092A\u091A\u093E\u0938 \u0939\u091C\u093E\u0930 "                             // पचास हजार
        "\u0926\u094B \u0938\u094C \u092A\u091A\u093E\u0938 ";                          // दो सौ पचास
    return words;
}

TEST(HiWindows, LongestReadingsReadTheSameInASentence) {
    namespace cardinal = textnorm::itn::hi::cardinal;
    namespace measure = textnorm::itn::hi::measure;
    namespace money = textnorm::itn::hi::money;
    const std::string rupees = "\u0930\u0941\u092A\u092F\u0947";          // रुपये
    const std::string kilometres = "\u0915\u093F\u0932\u094B\u092E\u0940\u091F\u0930";  // किलोमीटर
    const std::string point = "\u0926\u0936\u092E\u0932\u0935";          // दशमलव
    const std::string five = "\u092A\u093E\u0901\u091A";                 // पाँच
    const Reading readings[] = {
        {money::process, longNumber() + rupees},
        {money::process, longNumber() + point + " " + five + " " + five + " " + rupees},
        {measure::process, longNumber() + kilometres},
        // Fourteen words before the unit at most: the nine after "अरब", the point and a digit.
        {measure::process, longNumber().substr(longNumber().find("\u0926\u094B", 5)) + point + " " + five + " " +
                               kilometres},
        {cardinal::process, longNumber()},
    };
    const std::string before = "\u0939\u092E ";  // हम
    const std::string after = " \u0917\u090F";   // गए
    for (const Reading& reading : readings) {
        const std::string spoken(textnorm::text::trim(reading.spoken));
        const std::string alone = reading.pass(spoken);
        ASSERT_NE(alone, spoken) << spoken;
        EXPECT_EQ(reading.pass(before + spoken + after), before + alone + after) << spoken;
        EXPECT_EQ(reading.pass(before + before + spoken + after + after), before + before + alone + after + after)
            << spoken;
    }
}

}  // namespace itn_hi_window_test
