// The voices' text steps on generated sentences: the English shapes of
// GeneratedNumbers.h, scores before "in", inches
// glued to their number, ratios and "N0s" among words about time and decades,
// and numbers written with signs (temperatures, currencies before and after,
// percentages, unit symbols, addresses with ports, handles, hashtags,
// versions, fractions, sums), in templates with words before and after them,
// and codes from a zero ("079") in every language, said digit by digit.
// What reaches a phonemizer holds no ASCII digit and no listed sign.
// TV_VOICE_PROPERTIES_SEED picks the seed (fixed by default),
// TV_VOICE_PROPERTIES_COUNT the sentences; a failure prints both with the
// sentence.

#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"
#include "ombrisonic/tts/frontend/GrammarSymbolWords.h"
#include "ombrisonic/tts/frontend/RuvoTextNormalizer.h"
#include "ombrisonic/tts/frontend/SpokenSigns.h"
#include "ombrisonic/tts/frontend/TreskoTextNormalizer.h"

#include "GeneratedNumbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {
namespace {

using tvtest::generated_numbers::below;
using tvtest::generated_numbers::Digits;
using tvtest::generated_numbers::fill;
using tvtest::generated_numbers::pick;
using tvtest::generated_numbers::Random;
using tvtest::generated_numbers::rawLeft;
using tvtest::generated_numbers::withSign;

constexpr std::string_view kScores[] = {
    "They won # in extra time.", "It ended # in the end.", "City lost # in the final.", "We drew # in a tense game.",
};
constexpr std::string_view kRatios[] = {
    "Mix them in a # ratio.", "The odds were # against us.", "A # split works.", "It finished # today.",
};
constexpr std::string_view kInches[] = {"The screen is #in wide.", "A #in pipe fits.", "Cut it to #in and stop."};
constexpr std::string_view kBeforeTens[] = {
    "For", "Give it", "Every", "Another", "Rest for", "Wait", "in", "the", "her", "known for", "Hold it for",
};
constexpr std::string_view kAfterTens[] = {
    "", "nothing happened.", "kid", "hit", "music", "then stop.", "between sets.", "the light blinks.", "later.",
};

constexpr std::string_view kSymbolSentences[] = {
    "It said # and then stopped.", "Look at # now.", "Then # came up", "# was all we had.", "We saw #.",
};
constexpr std::string_view kSpanishSentences[] = {
    "Dijo # y se fue.", "Mira # ahora.", "Luego vino #", "# era todo.", "Vimos #.",
};
constexpr std::string_view kFrenchSentences[] = {
    "Il a dit # puis il est parti.", "Regarde # maintenant.", "Puis # est venu", "# suffisait.", "On a vu #.",
};

// Signed forms alone in a language's sentences, for the voices that hand
// their text to that language's grammar and nothing else.
template <std::size_t N>
std::string generatedSigns(Random& random, const std::string_view (&sentences)[N]) {
    return fill(pick(random, sentences), tvtest::generated_numbers::withMoreSigns(random));
}

std::string generated(Random& random, unsigned long i) {
    switch (i % 5) {
    case 0: return fill(pick(random, kScores), std::to_string(below(random, 10)) + "-" + std::to_string(below(random, 10)));
    case 1: {
        const int left = below(random, 3) == 0 ? 10 + below(random, 90) : 1 + below(random, 9);
        return fill(pick(random, kRatios), std::to_string(left) + ":" + std::to_string(below(random, 10)));
    }
    case 2: return fill(pick(random, kInches), std::to_string(1 + below(random, 60)));
    case 3: return fill(pick(random, kSymbolSentences), withSign(random));
    default: {
        std::string out = pick(random, kBeforeTens) + " " + std::to_string(10 * (1 + below(random, 9))) + "s";
        const std::string after = pick(random, kAfterTens);
        return after.empty() ? out : out + " " + after;
    }
    }
}

using Generator = std::function<std::string(Random&, unsigned long)>;

void expectNoRawForm(const std::function<std::string(std::string_view)>& textStep, Digits digits,
                     const Generator& generator = generated) {
    const unsigned long seed = tvtest::generated_numbers::seed();
    const unsigned long count = tvtest::generated_numbers::count();
    Random random(static_cast<Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < count && failures < 12; ++i) {
        const std::string input = generator(random, i);
        const std::string spoken = textStep(input);
        const std::string left = rawLeft(spoken, digits);
        EXPECT_EQ(left, "") << "seed " << seed << " #" << i << ": " << input << " -> " << spoken;
        if (!left.empty()) ++failures;
    }
}

// Kokoro's, StyleTTS2's, Cobrant's and Morvane's English text step.
TEST(VoiceNumberProperties, EnglishFrontEndLeavesNoDigitOrSign) {
    expectNoRawForm([](std::string_view text) { return EnglishTextNormalizer::normalize(text); }, Digits::spoken);
}

// PocketTTS-small's Tresko text step.
TEST(VoiceNumberProperties, TreskoLeavesNoSign) {
    expectNoRawForm([](std::string_view text) { return TreskoTextNormalizer::normalize(text); }, Digits::readByModel);
}

// Kokoro's Spanish and French text steps: signs in words, then the grammar.
std::string grammarStep(std::string_view text, RuvoTextNormalizer::Language language) {
    return GrammarSymbolWords::normalize(text, language);
}

// The English shapes whose reading hangs on their form or the words beside
// them (scores, versions, service numbers, amounts per unit, milliseconds,
// model sizes, dotted telephone numbers, slashed dates), short ranges ("5-10",
// "1981-89") and numbers and ranges per a unit ("5-1108/l") in sentences, and words of letters and digits no class reads
// ("A4", "mp3"): no digit, listed sign, dash or slash between digits, or bare
// dash left.
void expectEnglishShapesSaid(const std::function<std::string(std::string_view)>& textStep, Digits digits, bool rates) {
    const unsigned long seed = tvtest::generated_numbers::seed();
    const unsigned long count = tvtest::generated_numbers::count();
    Random random(static_cast<Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < count && failures < 12; ++i) {
        const std::string input =
            i % 5 == 4 && rates ? fill(pick(random, kSymbolSentences), tvtest::generated_numbers::unitRate(random))
            : i % 5 == 3 ? tvtest::generated_numbers::englishGluedWord(random)
            : i % 5 == 2 ? fill(pick(random, kSymbolSentences), tvtest::generated_numbers::shortRange(random))
                         : tvtest::generated_numbers::englishSentence(random).text;
        const std::string spoken = textStep(input);
        const std::string left = tvtest::generated_numbers::englishLeft(spoken, digits);
        EXPECT_EQ(left, "") << "seed " << seed << " #" << i << ": " << input << " -> " << spoken;
        if (!left.empty()) ++failures;
    }
}

TEST(VoiceNumberProperties, EnglishFrontEndSaysEveryEnglishShape) {
    expectEnglishShapesSaid([](std::string_view text) { return EnglishTextNormalizer::normalize(text); }, Digits::spoken, true);
}

TEST(VoiceNumberProperties, TreskoSaysEveryEnglishShape) {
    // Tresko's own step reads no range per a unit yet ("5 - 8/kg").
    expectEnglishShapesSaid([](std::string_view text) { return TreskoTextNormalizer::normalize(text); },
                            Digits::readByModel, false);
}

TEST(VoiceNumberProperties, SpanishGrammarLeavesNoDigitOrSign) {
    expectNoRawForm([](std::string_view text) { return grammarStep(text, RuvoTextNormalizer::Language::spanish); },
                    Digits::spoken, [](Random& random, unsigned long) { return generatedSigns(random, kSpanishSentences); });
}

TEST(VoiceNumberProperties, FrenchGrammarLeavesNoDigitOrSign) {
    expectNoRawForm([](std::string_view text) { return grammarStep(text, RuvoTextNormalizer::Language::french); },
                    Digits::spoken, [](Random& random, unsigned long) { return generatedSigns(random, kFrenchSentences); });
}

// Serials of letters and digits ("A4", "B12", "3D", "MP3", "4K", "X5") in
// Spanish and French sentences: the text step leaves no digit, keeps every
// run of letters as written, and says each run of digits as the language's
// grammar says that number alone (digit by digit with a leading zero or more
// than four).
constexpr std::string_view kSerials[] = {"A4", "B12", "3D", "MP3", "4K", "X5", "F1", "5G", "H2O", "T800"};
constexpr std::string_view kSpanishSerialSentences[] = {
    "Compré papel # ayer.", "El # llegó hoy.", "Es un #.", "#", "¿Tienes el #?", "Mira el #, luego vete.", "(#)",
};
constexpr std::string_view kFrenchSerialSentences[] = {
    "J'ai acheté du papier # hier.", "Le # est arrivé.", "C'est un #.", "#", "As-tu le # ?", "Prends le #, puis pars.",
    "(#)",
};

std::vector<std::string> runsOf(std::string_view word, bool digits) {
    std::vector<std::string> runs;
    std::string run;
    for (const char c : word) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (digits ? digit : letter) {
            run += c;
        } else if (!run.empty()) {
            runs.push_back(run);
            run.clear();
        }
    }
    if (!run.empty()) runs.push_back(run);
    return runs;
}

// Digits first make a serial only before capitals and as a short number
// ("3D", "4K"): "7o", "3er", "12ft" are ordinals and amounts, "800000B" a
// size, the French "8H" a time.
bool drawnAsSerial(std::string_view word) {
    if (word.empty() || word.front() < '0' || word.front() > '9') return true;
    const std::size_t letters = word.find_first_not_of("0123456789");
    if (letters > 4 || word.front() == '0') return false;
    return word[letters] >= 'A' && word[letters] <= 'Z' && word[letters] != 'H';
}

std::string serialOf(Random& random) {
    if (below(random, 2) == 0) return pick(random, kSerials);
    for (;;) {
        std::string word = tvtest::generated_numbers::serialWord(random, true, false);
        if (drawnAsSerial(word)) return word;
    }
}

void expectSerialsSaid(const std::string& code,
                       const std::function<std::string(std::string_view)>& textStep, std::span<const std::string_view> sentences) {
    const unsigned long seed = tvtest::generated_numbers::seed();
    const unsigned long count = tvtest::generated_numbers::count();
    Random random(static_cast<Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < count && failures < 12; ++i) {
        const std::string serial = serialOf(random);
        const std::string input = fill(sentences[static_cast<std::size_t>(below(random, static_cast<int>(sentences.size())))], serial);
        const std::string spoken = textStep(input);
        std::string wrong = rawLeft(spoken, Digits::spoken);
        // Each run in its place: letters as written, digits as the number alone.
        std::size_t at = 0;
        for (const std::string& run : runsOf(serial, false)) {
            const std::size_t found = spoken.find(run, at);
            if (wrong.empty() && found == std::string::npos) wrong = "letters " + run;
            if (found != std::string::npos) at = found + run.size();
        }
        at = 0;
        for (const std::string& run : runsOf(serial, true)) {
            std::string alone = run;
            if (run.size() > 4 || (run.size() > 1 && run.front() == '0')) {
                alone.clear();
                for (const char c : run) alone += (alone.empty() ? "" : " ") + std::string(1, c);
            }
            const std::string said = ruvoGrammarCall(alone, code).value_or(run);
            const std::size_t found = spoken.find(said, at);
            if (wrong.empty() && found == std::string::npos) wrong = "number " + said;
            if (found != std::string::npos) at = found + said.size();
        }
        EXPECT_EQ(wrong, "") << code << " seed " << seed << " #" << i << ": " << input << " -> " << spoken;
        if (!wrong.empty()) ++failures;
    }
}

// Small letters glued after a number from a thousand up ("52115a",
// "2000000b"): the Spanish and French text steps say the number and keep the letters.
void expectLettersAfterNumbersKept(RuvoTextNormalizer::Language language, std::span<const std::string_view> sentences) {
    static constexpr std::string_view kLetters[] = {"a", "o", "b", "q", "ab", "os"};
    const unsigned long seed = tvtest::generated_numbers::seed();
    const unsigned long count = tvtest::generated_numbers::count();
    Random random(static_cast<Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < count && failures < 12; ++i) {
        std::string digits = std::to_string(1 + below(random, 9));
        const int more = 3 + below(random, 8);
        for (int k = 0; k < more; ++k) digits += static_cast<char>('0' + below(random, 10));
        const std::string letters = pick(random, kLetters);
        const std::string input = fill(sentences[static_cast<std::size_t>(below(random, static_cast<int>(sentences.size())))], digits + letters);
        const std::string spoken = grammarStep(input, language);
        std::string wrong = rawLeft(spoken, Digits::spoken);
        // The letters as a word of their own, after the number's words.
        const std::size_t at = spoken.find(" " + letters);
        bool kept = false;
        for (std::size_t found = at; found != std::string::npos && !kept; found = spoken.find(" " + letters, found + 1)) {
            const std::size_t end = found + 1 + letters.size();
            kept = end == spoken.size() || std::string_view(" .,?!)").find(spoken[end]) != std::string_view::npos;
        }
        if (wrong.empty() && !kept) wrong = "letters " + letters;
        EXPECT_EQ(wrong, "") << "seed " << seed << " #" << i << ": " << input << " -> " << spoken;
        if (!wrong.empty()) ++failures;
    }
}

TEST(VoiceNumberProperties, SpanishAndFrenchTextStepsKeepLettersAfterNumbers) {
    expectLettersAfterNumbersKept(RuvoTextNormalizer::Language::spanish, kSpanishSerialSentences);
    expectLettersAfterNumbersKept(RuvoTextNormalizer::Language::french, kFrenchSerialSentences);
}

TEST(VoiceNumberProperties, SpanishTextStepSaysSerials) {
    expectSerialsSaid("es",
                      [](std::string_view text) { return grammarStep(text, RuvoTextNormalizer::Language::spanish); },
                      kSpanishSerialSentences);
}

TEST(VoiceNumberProperties, FrenchTextStepSaysSerials) {
    expectSerialsSaid("fr",
                      [](std::string_view text) { return grammarStep(text, RuvoTextNormalizer::Language::french); },
                      kFrenchSerialSentences);
}

// Codes (plain digits from a zero, "079", "00399") in every language's
// sentences: each voice's text step says them digit by digit, each digit as
// it says the digit alone, and leaves no digit.
TEST(VoiceNumberProperties, TextStepsSayCodesDigitByDigit) {
    using Voice = RuvoTextNormalizer::Language;
    struct Case {
        const char* name;
        std::function<std::string(std::string_view)> textStep;
        std::vector<std::string_view> sentences;
    };
    const auto grammar = [](Voice language) {
        return [language](std::string_view text) { return grammarStep(text, language); };
    };
    const Case cases[] = {
        {"en", [](std::string_view text) { return EnglishTextNormalizer::normalize(text); },
         {"The code is # today.", "#", "Room # is free.", "It was #, then."}},
        {"de", grammar(Voice::german), {"Der Code ist # heute.", "#", "Zimmer # ist frei.", "Es war #, dann."}},
        {"es", grammar(Voice::spanish), {"El código es # hoy.", "#", "La sala # está libre.", "Fue #, luego."}},
        {"fr", grammar(Voice::french), {"Le code est # ce soir.", "#", "La salle # est libre.", "C'était #, puis."}},
        {"hi", grammar(Voice::hindi), {"Code # hai.", "#", "Kamra # khali hai.", "Yeh # tha, phir."}},
        {"zh", grammar(Voice::mandarin), {"代码是 # 。", "#", "房间#空着。", "密码是#，谢谢"}},
        {"ja", grammar(Voice::japanese), {"コードは # です。", "#", "部屋#は空いています。", "番号は#です。"}},
    };
    const unsigned long seed = tvtest::generated_numbers::seed();
    const unsigned long count = tvtest::generated_numbers::count();
    for (const Case& language : cases) {
        Random random(static_cast<Random::result_type>(seed));
        int failures = 0;
        for (unsigned long i = 0; i < count && failures < 12; ++i) {
            std::string digits = "0";
            const int more = 1 + below(random, 5);
            for (int k = 0; k < more; ++k) digits += static_cast<char>('0' + below(random, 10));
            const std::string_view sentence =
                language.sentences[static_cast<std::size_t>(below(random, static_cast<int>(language.sentences.size())))];
            const std::string input = fill(sentence, digits);
            const std::string spoken = language.textStep(input);
            std::string oneByOne;
            for (const char digit : digits) {
                oneByOne += (oneByOne.empty() ? "" : " ") + language.textStep(std::string(1, digit));
            }
            std::string wrong = rawLeft(spoken, Digits::spoken);
            if (wrong.empty() && spoken.find(oneByOne) == std::string::npos) wrong = "digits " + oneByOne;
            EXPECT_EQ(wrong, "") << language.name << " seed " << seed << " #" << i << ": " << input << " -> " << spoken;
            if (!wrong.empty()) ++failures;
        }
    }
}

// Versions, short ("3.5.17", "v2.10") or with a build's long part
// ("10.0.19045", "v6.1.7601", "10.0.22631.4602"), in sentences: the English
// text steps say "point" between every two parts, as a version is read,
// never a telephone number's groups, and leave no digit they do not read.
TEST(VoiceNumberProperties, EnglishTextStepsReadVersionsPartByPart) {
    static constexpr std::string_view kSentences[] = {
        "Update to # now.", "The build is # today.", "# fixed it.", "Windows # shipped in May.", "It needs #.", "We run #",
    };
    struct Step {
        const char* name;
        std::function<std::string(std::string_view)> textStep;
        Digits digits;
    };
    const Step steps[] = {
        {"English front end", [](std::string_view text) { return EnglishTextNormalizer::normalize(text); }, Digits::spoken},
        {"Tresko", [](std::string_view text) { return TreskoTextNormalizer::normalize(text); }, Digits::readByModel},
    };
    const unsigned long seed = tvtest::generated_numbers::seed();
    const unsigned long count = tvtest::generated_numbers::count();
    for (const Step& step : steps) {
        Random random(static_cast<Random::result_type>(seed));
        int failures = 0;
        for (unsigned long i = 0; i < count && failures < 12; ++i) {
            const bool named = below(random, 3) == 0;
            const bool build = below(random, 3) != 0;
            const int parts = build ? 3 + below(random, 2) : (named && below(random, 2) == 0 ? 2 : 3);
            const int longAt = 1 + below(random, parts - 1);
            std::string version = named ? "v" : "";
            version += std::to_string(build && below(random, 3) == 0 ? 10 + below(random, 90) : below(random, 10));
            for (int k = 1; k < parts; ++k) {
                const bool longer = build && (k == longAt || (k > longAt && below(random, 2) == 0));
                // No year of a dotted date ("5.1.2016" is a day).
                version += "." + std::to_string(longer ? 2100 + below(random, 97900) : below(random, below(random, 3) == 0 ? 30 : 10));
            }
            const std::string input = fill(pick(random, kSentences), version);
            const std::string spoken = step.textStep(input);
            std::size_t points = 0;
            for (std::size_t at = spoken.find(" point "); at != std::string::npos; at = spoken.find(" point ", at + 1)) ++points;
            std::string wrong = rawLeft(spoken, step.digits);
            if (wrong.empty() && points != static_cast<std::size_t>(parts - 1)) wrong = std::to_string(points) + " points";
            EXPECT_EQ(wrong, "") << step.name << " seed " << seed << " #" << i << ": " << input << " -> " << spoken;
            if (!wrong.empty()) ++failures;
        }
    }
}

// Sentences about a game with its score in Spanish and French: the text step
// reads a score with a dash as the same score with a colon, never left as
// written or with a bare dash.
TEST(VoiceNumberProperties, SpanishAndFrenchTextStepsReadScoresAlike) {
    using Voice = RuvoTextNormalizer::Language;
    const std::pair<Voice, std::vector<std::string_view>> cases[] = {
        {Voice::spanish, {"Ganaron # en la final.", "El partido termin\u00F3 #.", "Perdimos # ayer.", "# fue el resultado del partido."}},
        {Voice::french, {"Ils ont gagn\u00E9 # en finale.", "Le match s'est fini #.", "Nous avons perdu # hier.", "Victoire # pour Lyon."}},
    };
    const unsigned long seed = tvtest::generated_numbers::seed();
    for (const auto& [language, sentences] : cases) {
        Random random(static_cast<Random::result_type>(seed));
        int failures = 0;
        for (unsigned long i = 0; i < tvtest::generated_numbers::count() && failures < 12; ++i) {
            const auto score = tvtest::generated_numbers::scoreAsRatio(
                random, sentences, [voice = language](const std::string& text) { return grammarStep(text, voice); });
            std::string wrong = tvtest::generated_numbers::englishLeft(score.spoken, Digits::spoken);
            if (wrong.empty()) wrong = score.wrong;
            EXPECT_EQ(wrong, "") << RuvoTextNormalizer::rawValue(language) << " seed " << seed << " #" << i << ": "
                                 << score.input << " -> " << score.spoken;
            if (!wrong.empty()) ++failures;
        }
    }
}

// "K" glued to its number ("4K", "8K") is a resolution; set apart ("77 K")
// a temperature: the text steps that say unit symbols in their language
// (Kokoro's Mandarin and Japanese, Morvane's French, Spanish and Hindi) say
// kelvin only for the second, in sentences with words before and after.
TEST(VoiceNumberProperties, KelvinOnlyWhenSetApartFromItsNumber) {
    using Voice = RuvoTextNormalizer::Language;
    struct Case {
        Voice language;
        std::string_view kelvin;
        std::vector<std::string_view> sentences;
    };
    const Case cases[] = {
        {Voice::mandarin, "开尔文", {"这台电视是#的。", "温度是 # 。", "#", "我们看了#视频"}},
        {Voice::japanese, "ケルビン", {"テレビは#です。", "温度は # でした。", "#", "#の動画を見た"}},
        {Voice::spanish, "kelvin", {"La tele es # ahora.", "Llegó a # ayer.", "#", "Vimos vídeo # hoy."}},
        {Voice::french, "kelvin", {"La télé est # ici.", "On a atteint # hier.", "#", "On a vu une vidéo # ce soir."}},
        {Voice::hindi, "केल्विन", {"TV # hai.", "Taapmaan # tha.", "#"}},
    };
    const unsigned long seed = tvtest::generated_numbers::seed();
    const unsigned long count = tvtest::generated_numbers::count();
    for (const Case& language : cases) {
        Random random(static_cast<Random::result_type>(seed));
        int failures = 0;
        for (unsigned long i = 0; i < count && failures < 12; ++i) {
            const bool apart = below(random, 2) == 0;
            const std::string number = below(random, 2) == 0 ? std::to_string(1 + below(random, 16)) : std::to_string(below(random, 400));
            const std::string_view sentence =
                language.sentences[static_cast<std::size_t>(below(random, static_cast<int>(language.sentences.size())))];
            const std::string input = fill(sentence, number + (apart ? " K" : "K"));
            const std::string spoken = SpokenSigns::speak(input, language.language);
            const bool saidKelvin = spoken.find(language.kelvin) != std::string::npos;
            EXPECT_EQ(saidKelvin, apart) << "seed " << seed << " #" << i << ": " << input << " -> " << spoken;
            if (saidKelvin != apart) ++failures;
        }
    }
}

// Thousands grouped by apostrophes ("3'000", "1’250’000") in French
// sentences: Kokoro's French text step and Morvane's French sign step say
// them as the number written without them, and leave no apostrophe between
// digits.
TEST(VoiceNumberProperties, FrenchTextStepsReadApostropheGroupsAsTheirNumber) {
    using Voice = RuvoTextNormalizer::Language;
    const std::function<std::string(std::string_view)> steps[] = {
        [](std::string_view text) { return grammarStep(text, Voice::french); },
        [](std::string_view text) { return SpokenSigns::speak(text, Voice::french); },
    };
    const unsigned long seed = tvtest::generated_numbers::seed();
    const unsigned long count = tvtest::generated_numbers::count();
    for (const auto& step : steps) {
        Random random(static_cast<Random::result_type>(seed));
        int failures = 0;
        for (unsigned long i = 0; i < count && failures < 12; ++i) {
            const std::string mark = below(random, 3) == 0 ? "\u2019" : "'";
            std::string grouped = std::to_string(1 + below(random, 999));
            std::string plain = grouped;
            for (int g = 1 + below(random, 3); g > 0; --g) {
                const std::string three = std::to_string(1000 + below(random, 1000)).substr(1);
                grouped += mark + three;
                plain += three;
            }
            const std::string sentence = pick(random, kFrenchSentences);
            const std::string input = fill(sentence, grouped);
            const std::string spoken = step(input);
            const std::string want = step(fill(sentence, plain));
            EXPECT_EQ(spoken, want) << "seed " << seed << " #" << i << ": " << input;
            if (spoken != want) ++failures;
        }
    }
}

// Telephone numbers dialled abroad ("+49 30 12345678", "+44-20-7946-0018")
// in the sentences of every voice whose text step reads them: the plus said,
// then each digit in its order as the step says the digit alone; no digit or
// sign left.
TEST(VoiceNumberProperties, TextStepsSayCallsAbroadDigitByDigit) {
    using Voice = RuvoTextNormalizer::Language;
    struct Case {
        const char* name;
        std::function<std::string(std::string_view)> textStep;
        std::vector<std::string_view> sentences;
        Digits digits;
        // How the step says a digit alone; Tresko's model reads a lone digit itself.
        std::function<std::string(std::string_view)> digitStep;
    };
    const auto grammar = [](Voice language) {
        return [language](std::string_view text) { return grammarStep(text, language); };
    };
    const Case cases[] = {
        {"en", [](std::string_view text) { return EnglishTextNormalizer::normalize(text); },
         {"Call # today.", "My number in Berlin is #.", "# is the office."}, Digits::spoken, nullptr},
        {"tresko", [](std::string_view text) { return TreskoTextNormalizer::normalize(text); },
         {"Call # today.", "My number in Berlin is #.", "# is the office."}, Digits::readByModel,
         [](std::string_view digit) { return EnglishTextNormalizer::normalize(digit); }},
        {"es", grammar(Voice::spanish), {"Llama al # hoy.", "Mi n\u00FAmero es el #.", "# es su n\u00FAmero."}, Digits::spoken,
         nullptr},
        {"fr", grammar(Voice::french), {"Appelle le # demain.", "Mon num\u00E9ro est le #.", "#, c'est son num\u00E9ro."},
         Digits::spoken, nullptr},
    };
    const unsigned long seed = tvtest::generated_numbers::seed();
    for (const Case& language : cases) {
        const auto& digitStep = language.digitStep ? language.digitStep : language.textStep;
        std::string digitWords[10];
        for (int d = 0; d < 10; ++d) digitWords[d] = digitStep(std::to_string(d));
        Random random(static_cast<Random::result_type>(seed));
        int failures = 0;
        for (unsigned long i = 0; i < tvtest::generated_numbers::count() && failures < 12; ++i) {
            std::string digits;
            const std::string input = fill(pick(random, std::span<const std::string_view>(language.sentences)),
                                           tvtest::generated_numbers::internationalTelephone(random, &digits));
            const std::string spoken = language.textStep(input);
            std::string apart;
            for (const char digit : digits) apart += (apart.empty() ? "" : " ") + digitWords[digit - '0'];
            std::string ungrouped;
            for (const char c : spoken) {
                if (c != ',' && (c != ' ' || ungrouped.empty() || ungrouped.back() != ' ')) ungrouped += c;
            }
            std::string wrong = rawLeft(spoken, language.digits);
            if (wrong.empty() && ungrouped.find(apart) == std::string::npos) wrong = "want " + apart;
            EXPECT_EQ(wrong, "") << language.name << " seed " << seed << " #" << i << ": " << input << " -> " << spoken;
            if (!wrong.empty()) ++failures;
        }
    }
}

// Dates of three numbers in Italian sentences ("15.03.2024", "03/15/2024",
// "2024-03-15"): the Italian grammar reads each as it reads the same date
// with its month's name ("15 marzo 2024"), never as digit groups or left.
TEST(VoiceNumberProperties, ItalianGrammarReadsNumericDatesAsDates) {
    static constexpr std::string_view kSentences[] = {"Nato il # a Roma.", "La riunione \u00E8 il #.", "# \u00E8 il giorno.",
                                                      "Dal # tutto cambia"};
    static constexpr std::string_view kMonths[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                                   "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
    const unsigned long seed = tvtest::generated_numbers::seed();
    Random random(static_cast<Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < tvtest::generated_numbers::count() && failures < 12; ++i) {
        auto date = tvtest::generated_numbers::numericDate(random);
        // Only dates with the year last, as Italian writes them.
        if (date.written.find_first_of("./-") == 4) continue;
        const std::string sentence = pick(random, kSentences);
        const std::string input = fill(sentence, date.written);
        const std::string spoken = ruvoGrammarCall(input, "it").value_or(input);
        const std::string named = fill(sentence, std::to_string(date.day) + " " + std::string(kMonths[date.month - 1]) + " " +
                                                     std::to_string(date.year));
        const std::string asNamed = ruvoGrammarCall(named, "it").value_or(named);
        std::string wrong = rawLeft(spoken, Digits::spoken);
        if (wrong.empty() && spoken != asNamed) wrong = "not as " + asNamed;
        EXPECT_EQ(wrong, "") << "seed " << seed << " #" << i << ": " << input << " -> " << spoken;
        if (!wrong.empty()) ++failures;
    }
}

}  // namespace
}  // namespace ombrisonic
