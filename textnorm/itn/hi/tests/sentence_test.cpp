// The Hindi chain end to end through the flat interface.

#include "textnorm/ruvo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string hindi(const std::string& text) {
    std::unique_ptr<char, decltype(&ruvo_free_string)> out(
        ruvo_normalize_sentence_lang(text.c_str(), "hi"), ruvo_free_string);
    EXPECT_NE(out, nullptr) << text;
    return out ? std::string(out.get()) : std::string();
}

struct SentenceCase {
    const char* input;
    const char* expected;
};

TEST(HiSentence, GoldenTable) {
    const SentenceCase cases[] = {
        {"", ""},
        {"   ", ""},
        {"  मैं पाँच किलोमीटर   चला ", "मैं ५ km चला"},
        {"दो सौ पचास लोग आए", "२५० लोग आए"},
        {"पाँच रुपये पचास पैसे दीजिए", "₹५.५० दीजिए"},
        {"पंद्रह अगस्त उन्नीस सौ सैंतालीस को", "१५ अगस्त, १९४७ को"},
        {"पाँच बजकर दस मिनट पर मिलो", "५:१० पर मिलो"},
        {"तीन दशमलव एक चार", "३.१४"},
        {"दसवें दिन", "१०वें दिन"},
        {"तीन बटा चार हिस्सा", "३/४ हिस्सा"},
        {"डॉक्टर शर्मा", "डॉ. शर्मा"},
        {"डेढ़ सौ लोग", "१५० लोग"},
        {"मकान नंबर बारह बटा चौंतीस", "मकान नंबर १२/३४"},
        {"नौ आठ सात छह पाँच चार तीन दो एक शून्य", "९८७६५४३२१०"},
        {"प्लस नौ एक नौ आठ सात छह", "+९१ ९८७६"},
        {"nine eight seven six five", "९८७६५"},
        {"पाँच रुपये एक सौ पचास पैसे", "५ रुपये १५० पैसे"},
    };
    for (const auto& c : cases) EXPECT_EQ(hindi(c.input), c.expected) << c.input;
}

TEST(HiSentence, NuktaLettersKeepTheirForm) {
    // "हज़ार" and "डेढ़" written with precomposed letters (U+095B, U+095D).
    EXPECT_EQ(hindi("दो ह\u095Bार रुपये"), "₹२०००");
    EXPECT_EQ(hindi("डे\u095D सौ ग्राम"), "१५० g");
    // Words that stay come back as written: precomposed ...
    EXPECT_EQ(hindi("\u095Bमीन पर दो ह\u095Bार लोग"), "\u095Bमीन पर २००० लोग");
    // ... or with the separate sign.
    EXPECT_EQ(hindi("ज\u093Cमीन पर दो हज\u093Cार लोग"), "ज\u093Cमीन पर २००० लोग");
    // Both forms in one input: the separate sign wins.
    EXPECT_EQ(hindi("\u095Bमीन ज\u093Cमीन"), "ज\u093Cमीन ज\u093Cमीन");
}


}  // namespace
