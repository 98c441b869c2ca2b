// Classifier: every text has a reading. Path costs choose between readings:
// a word costs 1, a class 0.5 to 0.65 and a punctuation mark 0.15, so "12" reads
// as a cardinal, "(12)." splits into marks around it, "12B" stays a word (a
// number glued to letters is read only when a class reads the whole, as "21st" or
// "5kg"), and two classes (1.0 or more) never beat one word, so "123" is not cut
// into "12" and "3".

#include <stdexcept>

#include "ByteSets.h"
#include "ClassTokens.h"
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

// A token writes its opening text right after its first input byte, so
// composition expands only the openings of tokens whose first byte matches; the
// byte map still puts each token's input after the previous token's closing
// brace, because every token ends with a space written before the next one reads.

// A plain word: tokens { name: "<bytes as read>" }, or what one of `readings`
// writes for them.
Fst wordToken(const std::vector<unsigned char>& wordBytes, const std::vector<unsigned char>& digitBytes,
              const std::vector<Fst>& readings = {}) {
    // The cost sits on the first byte: a token costs the same whatever its length.
    // With readings it sits at the end, so the word and the readings share
    // the arcs of their first bytes and a text walks them once.
    Fst firstWordByte = byteClass(wordBytes, true, readings.empty() ? kWordCost : 0.0f);
    Fst moreWordBytes = star(byteClass(wordBytes, true));
    Fst body = concat({&firstWordByte, &moreWordBytes});
    if (!readings.empty()) {
        Fst cost = insert({}, kWordCost);
        std::vector<Fst> all{concat({&body, &cost})};
        all.insert(all.end(), readings.begin(), readings.end());
        body = compact(uniteAll(all));
    }
    if (!digitBytes.empty()) {
        Fst firstDigit = byteClass(digitBytes, true, kDigitWordCost);
        Fst moreDigits = star(byteClass(digitBytes, true));
        Fst digits = concat({&firstDigit, &moreDigits});
        body = unite({&body, &digits});
    }
    return nameToken(body);
}

// One punctuation mark: tokens { name: "<mark>" }
Fst markToken() { return nameToken(byteClass(bytesOf(kMarks), true, kMarkCost)); }

// One copy of `chunk`, repeated with `gap` between copies: chunk (gap chunk)*.
Fst separatedBy(const Fst& chunk, const Fst& gap) {
    Fst loop = chunk;
    const auto chunkStates = loop.NumStates();
    std::vector<std::pair<int, ::fst::StdArc::Weight>> finals;
    for (int s = 0; s < chunkStates; ++s) {
        if (loop.Final(s) != ::fst::StdArc::Weight::Zero()) finals.emplace_back(s, loop.Final(s));
    }
    // Concat keeps the first machine's state numbers and clears its finals.
    ::fst::Concat(&loop, gap);
    for (const auto& [state, weight] : finals) loop.SetFinal(state, weight);
    for (int s = chunkStates; s < loop.NumStates(); ++s) {
        if (loop.Final(s) == ::fst::StdArc::Weight::Zero()) continue;
        loop.AddArc(s, ::fst::StdArc(0, 0, loop.Final(s), loop.Start()));
        loop.SetFinal(s, ::fst::StdArc::Weight::Zero());
    }
    return loop;
}

// tokens { cardinal { integer: "<spoken>" preserve_order: true } }
Fst cardinalTokens(const Pairs& cardinals) {
    if (cardinals.empty()) throw std::runtime_error("cardinal.tsv has no rows");
    Fst rows;
    bool first = true;
    for (const auto& [written, spoken] : cardinals) {
        Fst row = rewrite(written, spoken + "\" preserve_order: true } } ");
        if (first) {
            rows = row;
            first = false;
        } else {
            rows = unite({&rows, &row});
        }
    }
    Fst open = insert("tokens { cardinal { integer: \"", kCardinalCost);
    return openAfterFirstByte(open, compact(rows));
}

}  // namespace

Fst buildClassifier(const LanguageRules& rules) {
    if (rules.code == "ja" || rules.code == "zh") return buildEastAsianClassifier(rules);
    const std::string wordExcluded =
        std::string(kWhitespace) + (rules.wordsHoldDigits ? std::string() : std::string(kDigits));
    const auto wordBytes = bytesExcept(wordExcluded);
    Fst mark = markToken();
    // A language with tables from the rule path speaks its classes; the others
    // read the cardinals of their own table.
    LanguageClasses language;
    if (rules.code == "en") {
        language.anywhere = englishClasses(rules);
        language.asWords = englishWordReadings(rules);
    } else if (rules.code == "de") {
        language = germanClasses(rules);
    } else if (rules.code == "es") {
        language = spanishClasses(rules);
    } else if (rules.code == "hi") {
        language = hindiClasses(rules);
    } else if (rules.code == "fr") {
        language = frenchClasses(rules);
    } else if (rules.code == "it") {
        language = italianClasses(rules);
    } else {
        language.anywhere = {cardinalTokens(rules.cardinals)};
    }
    Fst word = wordToken(wordBytes, rules.wordsHoldDigits ? std::vector<unsigned char>{} : bytesOf(kDigits), language.asWords);
    language.anywhere.push_back(word);
    Fst token = uniteAll(language.anywhere);

    // Between tokens: whitespace becomes one space (written before the whitespace
    // is read, so a token's text ends where its input ends).
    Fst space = insert(" ");
    Fst whitespace = plus(byteClass(bytesOf(kWhitespace), false));
    Fst gap = concat({&space, &whitespace});
    Fst someTokens;
    if (rules.wordsHoldDigits) {
        // Words and classes stand between whitespace, with any marks glued to
        // them: "(12)." is a cardinal in marks, "7.5" never a cardinal, a mark
        // and another number.
        Fst marks = star(mark);
        Fst marked = concat({&marks, &token, &marks});
        Fst onlyMarks = plus(mark);
        Fst chunk = unite({&marked, &onlyMarks});
        if (language.beforeSpace.empty()) {
            someTokens = optional(separatedBy(chunk, gap));
        } else {
            // chunk-or-inner, each followed by a gap, any number of times, then a chunk.
            Fst inner = uniteAll(language.beforeSpace);
            Fst innerChunk = concat({&marks, &inner});
            Fst either = unite({&chunk, &innerChunk});
            Fst step = concat({&either, &gap});
            Fst steps = star(step);
            Fst all = concat({&steps, &chunk});
            someTokens = optional(all);
        }
    } else {
        // Scripts without spaces between words: tokens follow each other directly.
        Fst separator = optional(gap);
        Fst any = unite({&token, &mark});
        Fst next = concat({&separator, &any});
        someTokens = star(next);
    }
    Fst edge = star(byteClass(bytesOf(kWhitespace), false));
    Fst classifier = concat({&edge, &someTokens, &edge});
    finish(classifier);
    return classifier;
}

}  // namespace textnorm::grammargen
