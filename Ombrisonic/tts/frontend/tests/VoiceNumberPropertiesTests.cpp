// The voices' text steps on generated sentences: scores before "in", inches
// glued to their number, ratios and "N0s" among words about time and decades,
// and numbers written with signs (temperatures, currencies before and after,
// percentages, unit symbols, addresses with ports, handles, hashtags,
// versions, fractions, sums), in templates with words before and after them.
// What reaches a phonemizer holds no ASCII digit and no listed sign.
// TV_VOICE_PROPERTIES_SEED picks the seed (fixed by default),
// TV_VOICE_PROPERTIES_COUNT the sentences; a failure prints both with the
// sentence.

#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"
#include "ombrisonic/tts/frontend/GrammarSymbolWords.h"
#include "ombrisonic/tts/frontend/RuvoTextNormalizer.h"
#include "ombrisonic/tts/frontend/TreskoTextNormalizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {
namespace {

unsigned long setting(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoul(value, nullptr, 10) : fallback;
}

using Random = std::mt19937;

int below(Random& random, int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

template <std::size_t N>
std::string pick(Random& random, const std::string_view (&words)[N]) {
    return std::string(words[below(random, static_cast<int>(N))]);
}

std::string fill(std::string_view pattern, const std::string& number) {
    std::string out(pattern);
    return out.replace(out.find('#'), 1, number);
}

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

std::string digits(Random& random, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>('0' + below(random, 10));
    return out;
}

// A count without leading zeros, sometimes with a decimal part.
std::string amount(Random& random) {
    std::string out = std::to_string(below(random, 4) == 0 ? below(random, 1000) : below(random, 100));
    if (below(random, 2) == 0) out += "." + digits(random, 1 + below(random, 2));
    return out;
}

constexpr std::string_view kSymbolSentences[] = {
    "It said # and then stopped.", "Look at # now.", "Then # came up", "# was all we had.", "We saw #.",
};
constexpr std::string_view kCurrencySigns[] = {"\u20AC", "$", "\u00A3", "\u00A5"};
constexpr std::string_view kUnitSymbols[] = {"ms", "l", "K", "kg", "km", "g", "mm"};
constexpr std::string_view kFractions[] = {"\u00BD", "\u2153", "\u00BC", "\u00BE", "\u2154"};
constexpr std::string_view kHandles[] = {"talvero", "Anna_K", "dev2", "kwin"};
constexpr std::string_view kTags[] = {"TalveroVoice", "Linux", "tbt", "Day1"};

// Numbers written with a sign the voices must say in words.
std::string withSign(Random& random) {
    const std::string sign = pick(random, kCurrencySigns);
    switch (below(random, 14)) {
    case 0: return (below(random, 2) == 0 ? "-" : "") + amount(random) + (below(random, 2) == 0 ? "\u00B0C" : "\u00B0F");
    case 1: return amount(random) + (below(random, 2) == 0 ? " " : "") + sign;
    case 2: return sign + amount(random);
    case 3: return amount(random) + (below(random, 2) == 0 ? "%" : " %");
    case 4: return amount(random) + " " + pick(random, kUnitSymbols);
    case 5: return std::to_string(1 + below(random, 9)) + ":" + std::to_string(1 + below(random, 9));
    case 6: return "192.168." + std::to_string(below(random, 256)) + "." + std::to_string(below(random, 256)) + ":" +
                   std::to_string(1000 + below(random, 9000));
    case 7: return "2001:db8::" + std::to_string(1 + below(random, 9));
    case 8: return "@" + pick(random, kHandles);
    case 9: return "#" + (below(random, 3) == 0 ? std::to_string(1 + below(random, 20)) : pick(random, kTags));
    case 10: return "v" + std::to_string(below(random, 10)) + "." + std::to_string(below(random, 20)) + "." +
                    std::to_string(below(random, 10));
    case 11: {
        const std::string whole = std::to_string(1 + below(random, 9));
        switch (below(random, 3)) {
        case 0: return whole + " " + pick(random, kFractions);
        case 1: return whole + pick(random, kFractions);
        default: return std::to_string(1 + below(random, 3)) + "/" + std::to_string(4 + below(random, 5));
        }
    }
    case 12: return std::to_string(1 + below(random, 9)) + (below(random, 2) == 0 ? " & " : "&") +
                    std::to_string(1 + below(random, 9));
    default: {
        const int a = below(random, 10), b = below(random, 10);
        return below(random, 2) == 0 ? std::to_string(a) + "+" + std::to_string(b) + "=" + std::to_string(a + b)
                                     : std::to_string(a) + " + " + std::to_string(b) + " = " + std::to_string(a + b);
    }
    }
}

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
    return fill(pick(random, sentences), withSign(random));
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

// Tresko's model reads digit strings itself; signs it cannot read.
enum class Digits { spoken, readByModel };

std::string rawLeft(std::string_view text, Digits digits) {
    static constexpr std::string_view kSigns[] = {"\u00B0", "\u20AC", "$", "\u00A3", "\u00A5", "%", ":", "@", "#", "\u00BD",
                                                 "\u2153", "\u00BC", "\u00BE", "\u2154", "&", "+", "=", "/"};
    for (const char c : text) {
        if (digits == Digits::spoken && c >= '0' && c <= '9') return std::string(1, c);
    }
    for (const std::string_view sign : kSigns) {
        if (text.find(sign) != std::string_view::npos) return std::string(sign);
    }
    return {};
}

using Generator = std::function<std::string(Random&, unsigned long)>;

void expectNoRawForm(const std::function<std::string(std::string_view)>& textStep, Digits digits,
                     const Generator& generator = generated) {
    const unsigned long seed = setting("TV_VOICE_PROPERTIES_SEED", 20261229);
    const unsigned long count = setting("TV_VOICE_PROPERTIES_COUNT", 150);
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

TEST(VoiceNumberProperties, SpanishGrammarLeavesNoDigitOrSign) {
    expectNoRawForm([](std::string_view text) { return grammarStep(text, RuvoTextNormalizer::Language::spanish); },
                    Digits::spoken, [](Random& random, unsigned long) { return generatedSigns(random, kSpanishSentences); });
}

TEST(VoiceNumberProperties, FrenchGrammarLeavesNoDigitOrSign) {
    expectNoRawForm([](std::string_view text) { return grammarStep(text, RuvoTextNormalizer::Language::french); },
                    Digits::spoken, [](Random& random, unsigned long) { return generatedSigns(random, kFrenchSentences); });
}

}  // namespace
}  // namespace ombrisonic
