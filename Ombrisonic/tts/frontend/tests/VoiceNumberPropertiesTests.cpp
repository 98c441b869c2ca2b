// The English voices' text steps on generated sentences: scores before "in",
// inches glued to their number, ratios and "N0s" among words about time and
// decades, in templates with words before and after them. What reaches a
// phonemizer holds no ASCII digit and no listed sign. TV_VOICE_PROPERTIES_SEED
// picks the seed (fixed by default), TV_VOICE_PROPERTIES_COUNT the sentences;
// a failure prints both with the sentence.

#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"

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

std::string generated(Random& random, unsigned long i) {
    switch (i % 4) {
    case 0: return fill(pick(random, kScores), std::to_string(below(random, 10)) + "-" + std::to_string(below(random, 10)));
    case 1: {
        const int left = below(random, 3) == 0 ? 10 + below(random, 90) : 1 + below(random, 9);
        return fill(pick(random, kRatios), std::to_string(left) + ":" + std::to_string(below(random, 10)));
    }
    case 2: return fill(pick(random, kInches), std::to_string(1 + below(random, 60)));
    default: {
        std::string out = pick(random, kBeforeTens) + " " + std::to_string(10 * (1 + below(random, 9))) + "s";
        const std::string after = pick(random, kAfterTens);
        return after.empty() ? out : out + " " + after;
    }
    }
}

std::string rawLeft(std::string_view text) {
    static constexpr std::string_view kSigns[] = {"\u00B0", "\u20AC", "$", "\u00A3", "\u00A5", "%", ":", "@", "#", "\u00BD"};
    for (const char c : text) {
        if (c >= '0' && c <= '9') return std::string(1, c);
    }
    for (const std::string_view sign : kSigns) {
        if (text.find(sign) != std::string_view::npos) return std::string(sign);
    }
    return {};
}

void expectNoDigitOrSign(const std::function<std::string(std::string_view)>& textStep) {
    const unsigned long seed = setting("TV_VOICE_PROPERTIES_SEED", 20261229);
    const unsigned long count = setting("TV_VOICE_PROPERTIES_COUNT", 120);
    Random random(static_cast<Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < count && failures < 5; ++i) {
        const std::string input = generated(random, i);
        const std::string spoken = textStep(input);
        const std::string left = rawLeft(spoken);
        EXPECT_EQ(left, "") << "seed " << seed << " #" << i << ": " << input << " -> " << spoken;
        if (!left.empty()) ++failures;
    }
}

// Kokoro's, StyleTTS2's, Cobrant's and Morvane's English text step.
TEST(VoiceNumberProperties, EnglishFrontEndLeavesNoDigitOrSign) {
    expectNoDigitOrSign([](std::string_view text) { return EnglishTextNormalizer::normalize(text); });
}

}  // namespace
}  // namespace ombrisonic
