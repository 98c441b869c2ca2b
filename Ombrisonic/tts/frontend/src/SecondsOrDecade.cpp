/*
 * Decides from the neighbouring words whether a token like "30s" means thirty seconds or a decade.
 * isTensWithS recognises the token; readsAsSeconds reduces each neighbour to plain lower-case
 * letters and looks it up in fixed word lists, where a decade marker in front outweighs everything
 * else.
 */
#include "ombrisonic/tts/frontend/SecondsOrDecade.h"

#include <algorithm>
#include <array>
#include <string>

namespace ombrisonic::SecondsOrDecade {
namespace {

// The same words the text normalizer's English rules use.
constexpr std::array<std::string_view, 43> kTimeWords{
    "wait",    "waits",   "waited",  "waiting", "after",   "within",  "every",  "each",    "took",   "takes",
    "take",    "lasted",  "lasts",   "sleep",   "pause",   "delay",   "timeout", "another", "retry", "rest",
    "rests",   "rested",  "resting", "hold",    "holds",   "held",    "holding", "sprint",  "sprints", "plank",
    "boil",    "bake",    "cook",    "heat",    "microwave", "simmer", "stir",  "blend",   "soak",   "steep",
    "whisk",   "countdown", "lasting",
};
// After these "N0s" are seconds only before a word of kFollowers or at the end.
constexpr std::array<std::string_view, 2> kSharedWords{"for", "in"};
constexpr std::array<std::string_view, 16> kFollowers{
    "then", "and", "or", "but", "before", "after", "until", "to", "so", "while", "when", "if", "at", "each", "more", "later",
};
constexpr std::array<std::string_view, 22> kSecondsAfter{
    "between", "break", "breaks", "rest", "pause", "pauses", "interval", "intervals", "apart", "later", "ago",
    "long", "left", "remaining", "timeout", "delay", "countdown", "timer", "cooldown", "max", "maximum", "then",
};
// Keep the array sizes here equal to the number of words. A spare slot would hold an empty string
// and so match a neighbour that is missing or has no letters.
constexpr std::array<std::string_view, 12> kDecadeMarkers{
    "the", "early", "late", "mid", "her", "his", "their", "my", "our", "your", "its", "whose",
};

// The letters the word is made of, in lower case; marks glued to it are dropped.
std::string lettersOf(std::string_view word) {
    // Takes the first run of ASCII letters: "(Wait," gives "wait" and "don't" gives "don". A word
    // without any gives an empty string.
    std::string out;
    for (const char c : word) {
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower >= 'a' && lower <= 'z') {
            out += lower;
        } else if (!out.empty()) {
            break;
        }
    }
    return out;
}

template <std::size_t N>
bool in(const std::array<std::string_view, N>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

bool isTensWithS(std::string_view word) {
    return word.size() == 3 && word[0] >= '1' && word[0] <= '9' && word[1] == '0' && word[2] == 's';
}

bool readsAsSeconds(std::string_view wordBefore, std::string_view wordAfter) {
    const std::string before = lettersOf(wordBefore);
    const std::string after = lettersOf(wordAfter);
    // Checked first, so "the 30s rest" is a decade although "rest" is also a word that follows
    // seconds.
    if (in(kDecadeMarkers, before)) return false;
    if (in(kTimeWords, before) || in(kSecondsAfter, after)) return true;
    // "for 30s" at the end or before "then" is seconds; "in 90s fashion" is not.
    return in(kSharedWords, before) && (after.empty() || in(kFollowers, after));
}

}  // namespace ombrisonic::SecondsOrDecade
