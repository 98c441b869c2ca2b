// Classifier: every text has a reading. Path costs choose between readings:
// a word costs 1, a cardinal 0.55 and a punctuation mark 0.15, so "12" reads as
// a cardinal, "(12)." splits into marks around it, "12th" stays a word, and two
// cardinals (1.1) never beat one word, so "123" is not cut into "12" and "3".

#include <stdexcept>

#include "ByteSets.h"
#include "Roles.h"

namespace textnorm::grammargen {
namespace {

constexpr float kWordCost = 1.0f;
constexpr float kCardinalCost = 0.55f;
constexpr float kMarkCost = 0.15f;
// A digit run outside the cardinal table, in scripts where words hold no digits;
// below two cardinals, so a run is never cut into several numbers.
constexpr float kDigitWordCost = 0.9f;

constexpr std::string_view kMarks = "()[].,!?;:'\"";

// A token writes its opening text before it reads any input, so the byte map
// puts each token's input after the previous token's closing brace. Openings are
// shared by all alternatives of a kind, so composition expands each once per position.

// Plain words and punctuation marks: tokens { name: "<bytes as read>" }
Fst nameTokens(const std::vector<unsigned char>& wordBytes, const std::vector<unsigned char>& digitBytes) {
    Fst open = insert("tokens { name: \"");
    // The cost sits on the first byte: a token costs the same whatever its length.
    Fst firstWordByte = byteClass(wordBytes, true, kWordCost);
    Fst moreWordBytes = star(byteClass(wordBytes, true));
    Fst word = concat({&firstWordByte, &moreWordBytes});
    Fst mark = byteClass(bytesOf(kMarks), true, kMarkCost);
    Fst body = unite({&word, &mark});
    if (!digitBytes.empty()) {
        Fst firstDigit = byteClass(digitBytes, true, kDigitWordCost);
        Fst moreDigits = star(byteClass(digitBytes, true));
        Fst digits = concat({&firstDigit, &moreDigits});
        body = unite({&body, &digits});
    }
    Fst close = insert("\" }");
    return concat({&open, &body, &close});
}

// tokens { cardinal { integer: "<spoken>" preserve_order: true } }
Fst cardinalTokens(const Pairs& cardinals) {
    if (cardinals.empty()) throw std::runtime_error("cardinal.tsv has no rows");
    Fst rows;
    bool first = true;
    for (const auto& [written, spoken] : cardinals) {
        Fst row = rewrite(written, spoken + "\" preserve_order: true } }");
        if (first) {
            rows = row;
            first = false;
        } else {
            rows = unite({&rows, &row});
        }
    }
    Fst open = insert("tokens { cardinal { integer: \"", kCardinalCost);
    return concat({&open, &rows});
}

}  // namespace

Fst buildClassifier(const LanguageRules& rules) {
    const std::string wordExcluded =
        std::string(kWhitespace) + (rules.wordsHoldDigits ? std::string() : std::string(kDigits));
    const auto wordBytes = bytesExcept(wordExcluded);
    Fst names = nameTokens(wordBytes, rules.wordsHoldDigits ? std::vector<unsigned char>{} : bytesOf(kDigits));
    Fst cardinals = cardinalTokens(rules.cardinals);
    Fst token = unite({&names, &cardinals});

    // Between tokens: whitespace becomes one space (written before the whitespace
    // is read, so a token's text ends where its input ends), or nothing.
    Fst space = insert(" ");
    Fst whitespace = plus(byteClass(bytesOf(kWhitespace), false));
    Fst gap = concat({&space, &whitespace});
    Fst separator = optional(gap);
    Fst next = concat({&separator, &token});
    Fst rest = star(next);
    Fst tokens = concat({&token, &rest});
    Fst someTokens = optional(tokens);
    Fst edge = star(byteClass(bytesOf(kWhitespace), false));
    Fst classifier = concat({&edge, &someTokens, &edge});
    finish(classifier);
    return classifier;
}

}  // namespace textnorm::grammargen
