/*
 * Turns text into speakable words in one pass from left to right. rewrite splits the input at
 * spaces, then tries the rules that need several neighbouring words before those that read a
 * single word, because a word taken alone would lose its partner. A rule that answers adds one
 * piece of output, and the index moves past the words that piece covers. Words no rule claims go
 * to a fallback, and the pieces are joined with single spaces. The word list holds views into the
 * caller's text, which must stay alive during the call.
 */
#include "ombrisonic/tts/frontend/TreskoTextRewriter.h"

#include "FrontendText.h"
#include "TreskoRules.h"

#include <unicode/uchar.h>

namespace ombrisonic::TreskoTextRewriter {

bool isAlphabeticScalar(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }

bool isAllAscii(std::u32string_view s) {
    for (const char32_t c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

bool isSentencePunctuation(char32_t c) {
    return c == U'!' || c == U'?' || c == U'.' || c == U':' || c == U',' || c == U';' || c == U'\u2026';
}

// An empty view gives true, since no character fails the test.
bool isAllSentencePunctuation(std::u32string_view s) {
    for (const char32_t c : s) {
        if (!isSentencePunctuation(c)) return false;
    }
    return true;
}

// Both halves are views into word. "Col.," gives "Col" and ".,", while a word of punctuation alone
// gives an empty first half.
std::pair<std::u32string_view, std::u32string_view> splitTrailingPunctuation(std::u32string_view word) {
    std::size_t end = word.size();
    while (end > 0 && isSentencePunctuation(word[end - 1])) --end;
    return {word.substr(0, end), word.substr(end)};
}

std::string utf8(std::u32string_view s) { return detail::utf8Of(s); }

// Reads characters one by one and drops hyphens: "A-4" becomes "A four". The space goes in only
// once something has been written, so a leading hyphen leaves no leading space.
std::string spellCharacters(std::u32string_view s) {
    static constexpr const char* kDigitWords[] = {"zero", "one", "two",   "three", "four",
                                                  "five", "six", "seven", "eight", "nine"};
    std::string out;
    for (const char32_t c : s) {
        if (c == U'-') continue;
        if (!out.empty()) out += ' ';
        if (isTreskoDigit(c)) {
            out += kDigitWords[c - U'0'];
        } else {
            detail::appendUtf8(out, c);
        }
    }
    return out;
}

std::optional<std::string> innerChain(std::u32string_view word) {
    using Rule = std::optional<std::string> (*)(std::u32string_view);
    // Order decides the reading: the first rule that answers wins, so moving an entry can change
    // how a word that suits two rules is spoken.
    static constexpr Rule rules[] = {rewriteDecade,     rewriteClockTime,   rewriteNumber,     rewriteMoney,
                                     rewriteDigitGroups, rewriteEmail,      rewriteWebAddress, expandAbbreviation,
                                     collapseElongation};
    for (const Rule rule : rules) {
        if (auto result = rule(word)) return result;
    }
    return std::nullopt;
}

std::string rewrite(std::u32string_view scalars) {
    std::vector<std::u32string_view> words;
    std::size_t start = 0;
    while (true) {
        const auto end = scalars.find(U' ', start);
        // The last word has no space after it and takes the rest of the text. Two spaces in a row
        // give an empty word, and empty input gives a list with one empty word.
        words.push_back(scalars.substr(start, end == std::u32string_view::npos ? std::u32string_view::npos : end - start));
        if (end == std::u32string_view::npos) break;
        start = end + 1;
    }
    std::vector<std::string> output;
    std::size_t i = 0;
    while (i < words.size()) {
        if (i + 1 < words.size()) {
            if (auto money = rewriteTwoWordMoney(words[i], words[i + 1])) {
                output.push_back(std::move(*money));
                i += 2;
                continue;
            }
        }
        // "2 - 0", "88 \u2013 7": a spaced score or range, as the glued one is read.
        if (i + 2 < words.size() && (words[i + 1] == U"-" || words[i + 1] == U"\u2013")) {
            std::u32string glued(words[i]);
            glued += U'-';
            glued += words[i + 2];
            const auto [core, trailing] = splitTrailingPunctuation(glued);
            // The first hyphen must be the one just inserted. "88-90 - 7" glues to "88-90-7",
            // whose first hyphen is at 2 and not at 5, so it is left to the later rules.
            if (core.find(U'-') == words[i].size()) {
                // rewriteNumber may read the glued text in another way; only a reading with " to "
                // counts as a range and uses up three words.
                if (auto range = rewriteNumber(glued); range && range->find(" to ") != std::string::npos) {
                    output.push_back(std::move(*range));
                    i += 3;
                    continue;
                }
            }
        }
        if (auto phone = rewritePhoneGroups(words, i)) {
            output.push_back(std::move(phone->first));
            // The rule reports how many words it used; a count of zero would keep the loop on the
            // same word.
            i += phone->second;
            continue;
        }
        // The neighbour on the left is passed as already rewritten, not as it stood in the input.
        const std::optional<std::string> previous = output.empty() ? std::nullopt : std::optional(output.back());
        if (auto ending = rewriteEndingIn(previous, words, i)) {
            output.push_back(std::move(*ending));
            i += 2;
            continue;
        }
        // Needs both words, so it runs before innerChain sees "Lt" alone. "Lt Col," becomes
        // "Lieutenant Colonel,".
        if (i + 1 < words.size() && words[i] == U"Lt") {
            const auto [core, trailing] = splitTrailingPunctuation(words[i + 1]);
            if (core == U"Col") {
                output.push_back("Lieutenant Colonel" + utf8(trailing));
                i += 2;
                continue;
            }
        }
        if (auto seconds = rewriteSecondsInContext(words, i)) {
            output.push_back(std::move(*seconds));
            i += 1;
            continue;
        }
        if (auto single = innerChain(words[i])) {
            output.push_back(std::move(*single));
        } else {
            output.push_back(rewriteFallback(words[i]));
        }
        i += 1;
    }
    std::string joined;
    for (std::size_t k = 0; k < output.size(); ++k) {
        if (k > 0) joined += ' ';
        joined += output[k];
    }
    return joined;
}

}  // namespace ombrisonic::TreskoTextRewriter
