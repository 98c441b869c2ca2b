#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/mandarin/MandarinG2P.h"
#include "ombrisonic/g2p/mandarin/MandarinJiebaHmm.h"
#include "ombrisonic/g2p/mandarin/MandarinSpokenForms.h"
#include "ombrisonic/tts/kokoro/KokoroAneManager.h"

#include "GeneratedMobiles.h"
#include "GeneratedNumbers.h"
#include "HubFixture.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
constexpr const char* mandarinRepoId = "Glimmerstrands/kokoro-82m-coreml";

std::string mandarinRecordText(const std::vector<std::string>& readings) {
    std::string out(1, char(readings.size()));
    for (const auto& r : readings) out += char(r.size()) + r;
    return out;
}

std::string mandarinSingles() {
    const std::pair<std::uint32_t, std::vector<std::string>> singles[] = {
        {0x4F60, {"n\u01D0"}}, {0x597D, {"h\u01CEo"}}, {0x884C, {"x\u00EDng", "h\u00E1ng"}}};
    std::string out;
    for (const auto& [scalar, readings] : singles) {
        for (int shift = 0; shift < 32; shift += 8) out += char((scalar >> shift) & 0xFF);
        out += mandarinRecordText(readings);
    }
    return out;
}

std::string mandarinPhrases() {
    const std::string word = "\u4F60\u597D";
    return std::string{char(word.size()), 0} + word + mandarinRecordText({"n\u01D0", "h\u01CEo"});
}

std::string mandarinBytes(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class KokoroAneMandarinFrontEndTest : public dltest::HubTest {
protected:
    void SetUp() override {
        dltest::HubTest::SetUp();
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("tts/kokoro"))) {
            files["ANE-zh/" + entry.path().filename().string()] = dltest::readFile(entry.path());
        }
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("g2p_mandarin/g2pw"))) {
            files["ANE-zh/g2pw/" + entry.path().filename().string()] = dltest::readFile(entry.path());
        }
        files["ANE-zh/voices/zf_001.bin"] = mandarinBytes(KokoroAneVoicePack(std::vector<float>(KokoroAneVoicePack::elementCount)).binaryData());
        files["ANE-zh/assets/pinyin_single.bin"] = mandarinSingles();
        files["ANE-zh/assets/pinyin_phrases.bin"] = mandarinPhrases();
        publish(mandarinRepoId, "main", files);
    }
    // With the library's own grammars, as the app runs it.
    std::unique_ptr<KokoroAneManager> manager() {
        return std::make_unique<KokoroAneManager>(KokoroAneVariant::Case::mandarin, std::nullopt, models,
                                                  KokoroAneComputeUnits::cpuOnly());
    }
    fs::path g2pFolder() const { return models / "kokoro-82m-coreml/ANE-zh/g2p"; }
};

TEST_F(KokoroAneMandarinFrontEndTest, LoaderRefusalsAndOptionalParts) {
    auto m = manager();
    EXPECT_EQ(std::string(KokoroAneError::modelNotLoaded("Mandarin G2P (repo not initialized)").what()), [&] {
        try {
            m->store().mandarinG2PPipeline();
        } catch (const KokoroAneError& e) {
            return std::string(e.what());
        }
        return std::string();
    }());
    KokoroAneModelStore english(models, KokoroAneComputeUnits::cpuOnly(), KokoroAneVariant::Case::english);
    EXPECT_THROW(english.mandarinG2PPipeline(), KokoroAneError);

    // No jieba tables on the hub: built without segmentation, with the polyphone model.
    dltest::LogCapture logs;
    m->store().loadIfNeeded();
    const auto pipeline = m->store().mandarinG2PPipeline();
    EXPECT_TRUE(logs.contains("Loaded Mandarin G2P (phrases=1, singles=3, jieba=false, g2pw=on)"));
    EXPECT_EQ(logs.countStartingWith("Loaded jieba HMM tables"), 0u);
    EXPECT_EQ(m->store().mandarinG2PPipeline(), pipeline);

    // Unreadable emission table: a warning, then dictionary segmentation; a damaged polyphone model: dict-only.
    const auto tables = MandarinJiebaHmmTables::encoded({-1, -2, -3, -4}, {{{-1, -1, -1, -1}, {-1, -1, -1, -1},
                                                                             {-1, -1, -1, -1}, {-1, -1, -1, -1}}},
                                                        {{"\u4F60", {-1, -2, -3, -4}}});
    dltest::writeFile(g2pFolder() / "jieba_hmm_start.bin", mandarinBytes(tables.start));
    dltest::writeFile(g2pFolder() / "jieba_hmm_trans.bin", mandarinBytes(tables.trans));
    dltest::writeFile(g2pFolder() / "jieba_hmm_emit.bin", "xyz");
    dltest::writeFile(models / "kokoro-82m-coreml/ANE-zh/g2pw/g2pw.onnx", "damaged");
    m->cleanup();
    m->store().loadIfNeeded();
    EXPECT_FALSE(m->phonemes("\u4F60\u597D").empty());
    const auto jiebaWarning = logs.find("Jieba HMM tables failed to parse (");
    ASSERT_TRUE(jiebaWarning);
    EXPECT_TRUE(jiebaWarning->message.ends_with("); HMM segmentation disabled."));
    EXPECT_EQ(logs.countStartingWith("g2pW load failed ("), 1u);
    EXPECT_TRUE(logs.find("g2pW load failed (")->message.ends_with(") \u2014 Mandarin G2P will run dict-only"));
    EXPECT_TRUE(logs.contains("Loaded Mandarin G2P (phrases=1, singles=3, jieba=false, g2pw=off)"));

    dltest::writeFile(g2pFolder() / "jieba_hmm_emit.bin", mandarinBytes(tables.emit));
    m->cleanup();
    m->store().loadIfNeeded();
    m->store().mandarinG2PPipeline();
    EXPECT_TRUE(logs.contains("Loaded jieba HMM tables (emit chars=1)"));
    EXPECT_TRUE(logs.contains("Loaded Mandarin G2P (phrases=1, singles=3, jieba=true, g2pw=off)"));
}

TEST_F(KokoroAneMandarinFrontEndTest, RoutingAndCustomLexicon) {
    auto m = manager();
    const auto plain = m->phonemizeText("ab");
    EXPECT_FALSE(plain.normalizedText);
    EXPECT_EQ(plain.phonemes, "ab");
    EXPECT_FALSE(plain.overrides);

    // Digits alone become Han numerals, so they go through the Mandarin G2P.
    const auto digits = m->phonemizeText("12");
    EXPECT_EQ(digits.normalizedText, "\u5341\u4E8C");
    EXPECT_FALSE(digits.phonemes.empty());
    ASSERT_TRUE(digits.overrides);

    const auto punctuated = m->phonemizeText("\u4F60\u597D\uFF0C\u884C\u3002");
    ASSERT_TRUE(punctuated.overrides);
    bool commaSeen = false;
    for (const auto& [offset, mark] : *punctuated.overrides) commaSeen = commaSeen || mark == "\uFF0C";
    EXPECT_TRUE(commaSeen);

    // A lexicon set after the front end was built applies at once; it survives cleanup.
    const auto before = m->phonemes("\u4F60\u597D");
    const auto built = m->store().mandarinG2PPipeline();
    m->setMandarinCustomLexicon(MandarinCustomLexicon::parse("\u4F60\u597D ma1 ma1\n"));
    EXPECT_NE(m->store().mandarinG2PPipeline(), built);
    const auto after = m->phonemes("\u4F60\u597D");
    EXPECT_NE(after, before);
    m->cleanup();
    EXPECT_EQ(m->phonemes("\u4F60\u597D"), after);
}

// Numbers, dates, money and times reach the G2P as Han numerals it reads in Mandarin,
// never as the pinyin the "zh" grammar writes (which the G2P would spell letter by letter).
TEST_F(KokoroAneMandarinFrontEndTest, NumbersReachTheG2PAsHanNumerals) {
    auto m = manager();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"我有3个苹果", "我有三个苹果"},
        {"2024年3月5日", "二零二四年三月五日"},
        {"¥12.50", "十二点五零元"},
        {"10:30", "十点三十分"},
        {"打折50%", "打折百分之五十"},
        {"我有３个苹果", "我有三个苹果"},
        {"时间：１０：３０，涨了５０％", "时间：十点三十分，涨了百分之五十"},
        {"３．１４", "三点一四"},
        {"这台电脑1,299元", "这台电脑一千二百九十九元"},
        {"全县有1,400,000人", "全县有一百四十万人"},
        {"只要¥1,299.50", "只要一千二百九十九点五零元"},
    };
    for (const auto& [text, normalized] : cases) {
        const auto result = m->phonemizeText(text);
        EXPECT_EQ(result.normalizedText, normalized) << text;
        EXPECT_EQ(result.phonemes.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << result.phonemes;
    }
}

// The G2P reads no Latin letters: an address reaches it as letter names, digits
// and signs in Han characters, its digits one by one.
TEST_F(KokoroAneMandarinFrontEndTest, AddressesReachTheG2PInHan) {
    auto m = manager();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"邮箱a1@b.cn", "邮箱诶一艾特比点西艾娜"},
        {"见www.ab.cn/x_2。", "见豆贝尔维豆贝尔维豆贝尔维点诶比点西艾娜斜杠艾克斯下划线二。"},
        {"https://a.io", "艾尺提提屁艾丝冒号斜杠斜杠诶点艾哦"},
    };
    for (const auto& [text, normalized] : cases) EXPECT_EQ(m->phonemizeText(text).normalizedText, normalized) << text;
}


// Telephone numbers reach the G2P digit by digit in their groups (幺 for one),
// temperatures below zero with 零下 and their unit, unit symbols in characters:
// no digit, sign or Latin symbol is left for the G2P.
TEST_F(KokoroAneMandarinFrontEndTest, TelephoneNumbersSignsAndUnitsAreSaid) {
    auto m = manager();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"我的手机号码是13812345678。", "我的手机号码是幺三八，幺二三四，五六七八。"},
        {"电话：010-8888-6666", "电话：零幺零，八八八八，六六六六"},
        {"今天气温-5℃。", "今天气温零下五摄氏度。"},
        {"限速60km/h，重5kg。", "限速六十公里每小时，重五公斤。"},
        {"服务器10.0.0.1:8080", "服务器一零点零点零点一冒号八零八零"},
    };
    for (const auto& [text, normalized] : cases) {
        const auto result = m->phonemizeText(text);
        EXPECT_EQ(result.normalizedText, normalized) << text;
        EXPECT_EQ(result.phonemes.find_first_of("0123456789abcdefghijklmnopqrstuvwxyz-"), std::string::npos)
            << result.phonemes;
    }
}

// A mobile number however its groups are written reaches the G2P digit by
// digit in three, four and four, never as counts; words around it stay.
TEST_F(KokoroAneMandarinFrontEndTest, GeneratedMobilesAreSaidDigitByDigit) {
    static constexpr std::string_view kTemplates[] = {
        "我的手机是 # 。", "号码 # 已停用。", "新号 # ，请记下。", "请拨打 # 找我。", "打#吧", "我的电话 # 。",
    };
    static constexpr std::string_view kPrefixes[] = {"130", "139", "150", "158", "176", "186", "199"};
    static constexpr std::string_view kSeparators[] = {" ", "-", ""};
    auto m = manager();
    const unsigned long seed = generated_mobiles::seed();
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    for (unsigned long i = 0; i < generated_mobiles::count(); ++i) {
        const auto mobile = generated_mobiles::generate(random, kTemplates, kPrefixes, kSeparators);
        const std::string said = MandarinSpokenForms::telephoneDigits(mobile.groups[0]) + "\uFF0C" +
                                 MandarinSpokenForms::telephoneDigits(mobile.groups[1]) + "\uFF0C" +
                                 MandarinSpokenForms::telephoneDigits(mobile.groups[2]);
        const std::string normalized = m->phonemizeText(mobile.sentence).normalizedText.value_or("");
        EXPECT_NE(normalized.find(said), std::string::npos) << "seed " << seed << " #" << i << ": " << mobile.sentence
                                                            << " -> " << normalized;
        EXPECT_EQ(normalized.find_first_of("0123456789"), std::string::npos) << normalized;
        if (HasFailure()) return;
    }
}

// Numbers of every written kind in sentences, short ranges ("5-10",
// "1981-89") and ranges written in Han numerals ("七-九"): what reaches the
// G2P holds no ASCII digit, no listed sign and no dash of a range, which it
// would drop or spell.
TEST_F(KokoroAneMandarinFrontEndTest, GeneratedNumbersLeaveNoDigitOrSign) {
    namespace gn = tvtest::generated_numbers;
    static constexpr std::string_view kTemplates[] = {
        "他说#，然后走了。", "看看#吧。", "结果是#。", "#就够了。", "我们看到了#和别的。", "请记下#",
    };
    auto m = manager();
    const unsigned long seed = gn::seed();
    gn::Random random(static_cast<gn::Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
        static constexpr std::string_view kHan[] = {"一", "二", "三", "五", "七", "九", "十", "二十", "一百"};
        static constexpr std::string_view kDashes[] = {"-", "\u2013", "~", " - "};
        const bool range = i % 5 >= 3;
        const std::string number = i % 5 == 4   ? gn::pick(random, kHan) + gn::pick(random, kDashes) + gn::pick(random, kHan)
                                   : i % 5 == 3 ? gn::shortRange(random)
                                                : gn::anyMoreNumber(random);
        const std::string input = gn::fill(gn::pick(random, kTemplates), number);
        const std::string normalized = m->phonemizeText(input).normalizedText.value_or("");
        std::string left = gn::rawLeft(normalized, gn::Digits::spoken);
        for (const std::string_view dash : kDashes) {
            if (left.empty() && range && number.find(dash) != std::string::npos &&
                normalized.find(dash) != std::string::npos) {
                left = std::string(dash);
            }
        }
        EXPECT_EQ(left, "") << "seed " << seed << " #" << i << ": " << input << " -> " << normalized;
        if (!left.empty()) ++failures;
    }
}

// Digit runs led by a zero ("007", "00399") and decimals ending in zeros
// ("241.90", "$5.50") in sentences: every written digit reaches the G2P, the
// zeros too, one by one after the point and in a zero-led run.
TEST_F(KokoroAneMandarinFrontEndTest, GeneratedZerosAreSaid) {
    namespace gn = tvtest::generated_numbers;
    static constexpr std::string_view kTemplates[] = {
        "他说#，然后走了。", "编号是#。", "#就够了。", "价格是#", "请记下#",
    };
    static constexpr std::string_view kHanDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    static constexpr std::string_view kSigns[] = {"", "", "$", "¥", "€"};
    const auto han = [](std::string_view digits) {
        std::string out;
        for (const char c : digits) out += kHanDigits[static_cast<std::size_t>(c - '0')];
        return out;
    };
    auto m = manager();
    const unsigned long seed = gn::seed();
    gn::Random random(static_cast<gn::Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
        std::string digits;
        std::string number;
        if (i % 2 == 0) {
            // A run of one to three zeros, then one to four digits.
            digits.assign(static_cast<std::size_t>(1 + gn::below(random, 3)), '0');
            for (int k = gn::below(random, 4); k >= 0; --k) digits += static_cast<char>('0' + gn::below(random, 10));
            number = digits;
        } else {
            digits = std::to_string(gn::below(random, 10));
            for (int k = gn::below(random, 2); k >= 0; --k) digits += static_cast<char>('0' + gn::below(random, 10));
            digits += std::string(static_cast<std::size_t>(1 + gn::below(random, 2)), '0');
            number = gn::pick(random, kSigns) + std::to_string(1 + gn::below(random, 999)) + "." + digits;
        }
        const std::string said = (i % 2 == 0 ? "" : "点") + han(digits);
        const std::string input = gn::fill(gn::pick(random, kTemplates), number);
        const std::string normalized = m->phonemizeText(input).normalizedText.value_or("");
        const bool ok = normalized.find(said) != std::string::npos && normalized.find_first_of("0123456789") == std::string::npos;
        EXPECT_TRUE(ok) << "seed " << seed << " #" << i << ": " << input << " -> " << normalized << " (want " << said << ")";
        if (!ok) ++failures;
    }
}

// Sentences about a game with its score, dates of three numbers and
// telephone numbers dialled abroad, words before and after: a score with a
// dash reads as the same score with a colon (比), never a range; a date as the
// same date written with 年月日, never a fraction; a number abroad digit by
// digit after 加, never counts. Nothing is left as a digit or a sign.
TEST_F(KokoroAneMandarinFrontEndTest, GeneratedScoresDatesAndCallsAbroadReadAsWhatTheyAre) {
    namespace gn = tvtest::generated_numbers;
    static constexpr std::string_view kGames[] = {
        "他们在决赛中以#获胜。", "比赛最后#结束。", "主队#战胜了客队", "#！这场比赛太精彩了", "上半场#，我们领先。",
    };
    static constexpr std::string_view kDates[] = {"请在#之前交。", "会议定在#。", "#那天下了雨", "他#出生"};
    static constexpr std::string_view kCalls[] = {"我的电话是#。", "请拨打#找我", "#是他在德国的号码", "打#吧"};
    auto m = manager();
    const auto said = [&m](const std::string& text) { return m->phonemizeText(text).normalizedText.value_or(""); };
    const unsigned long seed = gn::seed();
    gn::Random random(static_cast<gn::Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
        std::string input;
        std::string spoken;
        std::string wrong;
        if (i % 3 == 0) {
            auto score = gn::scoreAsRatio(random, kGames, said);
            input = std::move(score.input);
            spoken = std::move(score.spoken);
            wrong = std::move(score.wrong);
        } else if (i % 3 == 1) {
            const auto date = gn::numericDate(random);
            const std::string sentence = gn::pick(random, kDates);
            input = gn::fill(sentence, date.written);
            spoken = said(input);
            const std::string inCharacters = said(gn::fill(sentence, std::to_string(date.year) + "年" + std::to_string(date.month) +
                                                                         "月" + std::to_string(date.day) + "日"));
            if (spoken != inCharacters) wrong = "not as " + inCharacters;
        } else {
            std::string digits;
            input = gn::fill(gn::pick(random, kCalls), gn::internationalTelephone(random, &digits));
            spoken = said(input);
            std::string ungrouped;
            for (const char c : spoken) {
                if (c != ' ') ungrouped += c;
            }
            for (std::size_t at = ungrouped.find("\uFF0C"); at != std::string::npos; at = ungrouped.find("\uFF0C")) {
                ungrouped.erase(at, std::string_view("\uFF0C").size());
            }
            if (ungrouped.find("加" + MandarinSpokenForms::telephoneDigits(digits)) == std::string::npos) wrong = "not digit by digit";
        }
        if (const std::string left = gn::rawLeft(spoken, gn::Digits::spoken); !left.empty()) wrong = left;
        EXPECT_EQ(wrong, "") << "seed " << seed << " #" << i << ": " << input << " -> " << spoken;
        if (!wrong.empty()) ++failures;
    }
}

}  // namespace
}  // namespace ombrisonic
