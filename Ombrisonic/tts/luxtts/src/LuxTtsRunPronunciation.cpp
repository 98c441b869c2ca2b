// How each unit of a run is pronounced: phrases, homographs by word-class
// expectations, pauses in longer runs, and each word's variant by its neighbours.

#include "LuxTtsG2pText.h"
#include "ombrisonic/tts/luxtts/LuxTtsEnglishNormalizer.h"
#include "ombrisonic/tts/luxtts/LuxTtsG2p.h"

#include <algorithm>
#include <map>

namespace ombrisonic {
namespace T = luxtts_g2p_text;
namespace N = LuxTtsEnglishNormalizer;

namespace {

// IPA signs in UTF-8: primary stress, secondary stress, the r sound that can link to a following
// vowel, and the flap. They are compared as whole characters, not bytes.
constexpr std::string_view kPrimary = "\u02C8";
constexpr std::string_view kSecondary = "\u02CC";
constexpr std::string_view kLinkR = "\u0279";
constexpr std::string_view kFlap = "\u027E";

// No phoneme at all, as after the last unit of a run, counts as no vowel.
bool isVowelPhoneme(const std::optional<std::string>& phoneme) {
    return phoneme && N::vowels().count(*phoneme) != 0;
}

std::string lastCharacter(std::string_view text) {
    const auto chars = T::characters(text);
    return chars.empty() ? std::string() : chars.back();
}

// Cuts as many bytes as the last character has, since IPA signs such as the flap take two in
// UTF-8. Empty text stays empty.
std::string withoutLastCharacter(std::string_view text) {
    const std::string last = lastCharacter(text);
    return std::string(text.substr(0, text.size() - last.size()));
}

std::string joinWithSpaces(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

// A stretch of the run that is pronounced as one: the items from start up to, but not including,
// start + count. Phrases alone carry an entry, which points into the phrase table and is not
// owned. The key and pauseBefore are filled in by the context pass of pronounceRun().
struct RunUnit {
    enum class Kind { phrase, word, hyph, literal };
    Kind kind = Kind::word;
    std::size_t start = 0;
    std::size_t count = 1;
    const LuxTtsG2p::PhraseEntry* entry = nullptr;
    std::optional<std::string> key;
    bool pauseBefore = false;
};

RunUnit makeRunUnit(RunUnit::Kind kind, std::size_t start, std::size_t count,
                    const LuxTtsG2p::PhraseEntry* entry = nullptr) {
    RunUnit unit;
    unit.kind = kind;
    unit.start = start;
    unit.count = count;
    unit.entry = entry;
    return unit;
}

}  // namespace

// Picks the homograph form from the expectation counters. The order settles ties: with both verb
// and noun expected the answer is "verb". The expectVerbS counter matters just for words ending in
// s. No result means the word is looked up like any other.
std::optional<std::string> LuxTtsG2p::homographKey(std::string_view word, std::int64_t expectVerb,
                                                   std::int64_t expectVerbS, std::int64_t expectNoun,
                                                   std::int64_t expectPast) {
    if (expectVerb > 0) return "verb";
    if (expectVerbS > 0 && T::lower(word).ends_with('s')) return "verb";
    if (expectPast > 0) return "past";
    if (expectNoun > 0) return "noun";
    return std::nullopt;
}

// Reduces a word to the form that the word-class lists are searched with. "didn't" becomes "did",
// while "she'll" becomes "will" because there the ending, not the stem, sets the expectation.
std::optional<std::string> LuxTtsG2p::contractionBase(std::string_view word) {
    static const std::map<std::string, std::string> stems{{"won't", "will"}, {"can't", "can"}, {"shan't", "shall"}};
    const std::string l = T::plainApostrophes(T::lower(word));
    // A lower-case "i" is not the pronoun and gets no base, so the caller just lets its
    // expectations fade.
    if (l == "i" && word != "I") return std::nullopt;
    // The irregular stems go first, as the n't rule below would turn "won't" into "wo" and "can't"
    // into "ca".
    if (const auto it = stems.find(l); it != stems.end()) return it->second;
    if (l.ends_with("n't")) return l.substr(0, l.size() - 3);
    if (l.ends_with("'ll")) return "will";
    if (l.ends_with("'ve")) return "have";
    if (l.ends_with("'s")) return "is";
    return l;
}

// The spelling as written is tried before the lower-case one, so an entry with capitals can differ
// from the common word. The result points into the loaded data and is null when neither spelling
// is there.
const LuxTtsG2p::Row* LuxTtsG2p::lookupRow(std::string_view word) const {
    const std::string plain = T::plainApostrophes(word);
    const auto& entries = data_->entries;
    if (const auto it = entries.find(plain); it != entries.end()) return &it->second;
    if (const auto it = entries.find(T::lower(plain)); it != entries.end()) return &it->second;
    return nullptr;
}

// Removes the stress marks already present, then puts the new one directly before the first vowel:
// "kˈæt" with the secondary mark becomes "kˌæt". Without a vowel the mark leads the whole string,
// so an empty pronunciation gives the mark alone.
std::string LuxTtsG2p::placeStress(std::string_view pronunciation, std::string_view mark) {
    std::vector<std::string> kept;
    for (auto& c : T::characters(pronunciation)) {
        if (c != kPrimary && c != kSecondary) kept.push_back(std::move(c));
    }
    std::string out;
    bool placed = false;
    for (const auto& c : kept) {
        if (!placed && N::vowels().count(c) != 0) {
            out += mark;
            placed = true;
        }
        out += c;
    }
    return placed ? out : std::string(mark) + out;
}

// Adds the spoken s of plurals and possessives, chosen by the last sound. Sibilants are tested
// first, so a sound that is in both sets takes the longer ending.
std::string LuxTtsG2p::appendSSuffix(std::string_view pronunciation) {
    if (pronunciation.empty()) return {};
    const std::string last = lastCharacter(pronunciation);
    std::string out(pronunciation);
    if (N::sibilants().count(last) != 0) return out + "\u026Az";
    if (N::voicelessConsonants().count(last) != 0) return out + "s";
    return out + "z";
}

// Skips stress marks, because what a preceding word reacts to is the sound. Empty when there is
// nothing but marks.
std::optional<std::string> LuxTtsG2p::firstPhoneme(std::string_view pronunciation) {
    for (auto& c : T::characters(pronunciation)) {
        if (c != kPrimary && c != kSecondary) return c;
    }
    return std::nullopt;
}

// Says the letters by name, with secondary stress on those before the last and primary stress on
// the last, so "USB" peaks on the B. Characters that are not letters are dropped.
std::string LuxTtsG2p::spellLetters(std::string_view word) const {
    std::vector<std::string> letters;
    for (auto& c : T::characters(T::lower(word))) {
        if (T::isLetter(c)) letters.push_back(std::move(c));
    }
    std::string out;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const auto it = data_->letters.find(letters[i]);
        const std::string name = it == data_->letters.end() ? std::string() : it->second;
        out += placeStress(name, i + 1 == letters.size() ? kPrimary : kSecondary);
    }
    return out;
}

// Cuts a word where its capitals suggest a seam, losing no character: "iPhone" gives "i" and
// "Phone", "HTTPServer" gives "HTTP" and "Server". Every turn of the loop moves on by at least one
// character.
std::vector<std::string> LuxTtsG2p::splitWordParts(std::string_view word) {
    const auto c = T::characters(word);
    const std::size_t n = c.size();
    std::vector<std::string> parts;
    const auto add = [&](std::size_t from, std::size_t to) {
        std::string part;
        for (std::size_t k = from; k < to; ++k) part += c[k];
        if (!part.empty()) parts.push_back(std::move(part));
    };
    const auto lowerOrApostrophe = [&](std::size_t k) { return T::isLower(c[k]) || c[k] == "'"; };
    std::size_t i = 0;
    while (i < n) {
        if (T::isUpper(c[i])) {
            std::size_t j = i;
            while (j < n && T::isUpper(c[j])) ++j;
            if (j == n) {
                add(i, j);
                i = j;
            } else if (lowerOrApostrophe(j)) {
                // The last capital of a group belongs to the lower-case letters after it. In
                // "HTTPServer" i is 0 and j is 5, so "HTTP" ends before index 4 and "Server"
                // starts there. A single capital, as in "Phone", leaves nothing to cut off.
                if (j - i >= 2) add(i, j - 1);
                std::size_t k = j;
                while (k < n && lowerOrApostrophe(k)) ++k;
                add(j - 1, k);
                i = k;
            } else {
                add(i, j);
                i = j;
            }
        } else {
            // Whatever is not a capital opens a part here, digits included, and takes the
            // lower-case letters after it along: "x2y" gives "x" and "2y".
            std::size_t k = i + 1;
            while (k < n && lowerOrApostrophe(k)) ++k;
            add(i, k);
            i = k;
        }
    }
    return parts;
}

// Fallback for words without a row, from the most to the least informed guess: a known base plus
// the s sound, letter names for capitals, then the parts of a mixed-case word.
std::string LuxTtsG2p::pronounceUnknown(std::string_view word) const {
    const std::string l = T::plainApostrophes(T::lower(word));
    for (const std::string_view ending : {std::string_view("'s"), std::string_view("s'")}) {
        if (l.ends_with(ending)) {
            // For "dogs'" both characters of the ending go, so "dog" is looked up and the s sound
            // is added back by appendSSuffix().
            if (const Row* row = lookupRow(std::string_view(l).substr(0, l.size() - ending.size()))) {
                return appendSSuffix(row->mid);
            }
        }
    }
    if (l.ends_with('s')) {
        if (const Row* row = lookupRow(std::string_view(l).substr(0, l.size() - 1))) return appendSSuffix(row->mid);
    }
    if (T::characters(word).size() >= 2 && T::upper(word) == word && word.find('\'') == std::string_view::npos) {
        return spellLetters(word);
    }
    const auto parts = splitWordParts(word);
    // One part means there is nothing left to split, and spelling ends the search. This also
    // bounds the recursion below, since with two or more parts each is shorter than the word.
    if (parts.size() < 2) return spellLetters(word);
    std::vector<std::string> said;
    for (const auto& part : parts) {
        const auto chars = T::characters(part);
        if (chars.size() == 1 && T::isLetter(chars[0])) {
            const auto it = data_->letters.find(T::lower(part));
            said.push_back(placeStress(it == data_->letters.end() ? std::string() : it->second, kPrimary));
        } else if (const Row* row = lookupRow(part)) {
            said.push_back(row->mid);
        } else {
            said.push_back(pronounceUnknown(part));
        }
    }
    return joinWithSpaces(said);
}

// Chooses among a row's forms by what surrounds the word. The order of the tests is the priority:
// end of run, unstressed, before a pause, before an r, before a vowel, start of run, and mid as
// the fallback. A form the row lacks is passed over or replaced by mid.
std::string LuxTtsG2p::chooseVariant(const Row& row, const Context& context) {
    if (context.isLast) return row.final.value_or(row.mid);
    // The unstressed form needs a unit after it, no pause in between, and no primary stress
    // anywhere later in the run.
    if (row.unstr && !context.pauseAfter && !context.stressLater) {
        const std::string& u = *row.unstr;
        // The row has no unstressed form for use before a vowel, so one is derived from how its
        // vowel form differs from mid. If mid "ˈæt" becomes "ˈæɾ", an unstressed "ət" becomes
        // "əɾ"; if the vowel form merely adds the linking r, the unstressed form gets it too. Both
        // need the unstressed form to end in the same sound as mid. An empty mid has no last sound
        // to compare and is excluded.
        if (row.vowel && isVowelPhoneme(context.next) && !row.mid.empty()) {
            const std::string c = lastCharacter(row.mid);
            if (*row.vowel == row.mid + std::string(kLinkR) && u.ends_with(c)) return u + std::string(kLinkR);
            if (*row.vowel == withoutLastCharacter(row.mid) + std::string(kFlap) && u.ends_with(c)) {
                return withoutLastCharacter(u) + std::string(kFlap);
            }
        }
        return u;
    }
    if (context.pauseAfter) return row.pause.value_or(row.mid);
    if (context.next == kLinkR && row.rvar) return *row.rvar;
    if (isVowelPhoneme(context.next) && row.vowel) return *row.vowel;
    // Tested after the linking forms, so a following r or vowel outweighs being first in the run.
    if (context.allowStart && context.atStart && row.start) return *row.start;
    return row.mid;
}

// True for words of two or more letters written in capitals, unless the list names them as words
// to be read normally. Single letters such as "I" are left to the ordinary lookup.
bool LuxTtsG2p::spelledOut(std::string_view word) const {
    const auto chars = T::characters(word);
    if (chars.size() < 2 || T::upper(word) != word) return false;
    if (!std::all_of(chars.begin(), chars.end(), [](const std::string& c) { return T::isLetter(c); })) return false;
    return data_->allcapsWords.count(T::lower(word)) == 0;
}

// Spelling comes first, then the homograph form, then the row, then the guess. A homograph form is
// returned as it is, without the context variants of chooseVariant().
std::string LuxTtsG2p::pronounceWord(const std::string& word, const std::optional<std::string>& key,
                                     const Context& context, bool useHomographs) const {
    if (spelledOut(word)) return spellLetters(word);
    if (useHomographs && key) {
        if (const auto it = data_->homographs.find(T::lower(word)); it != data_->homographs.end()) {
            if (const auto form = it->second.find(*key); form != it->second.end()) return form->second;
        }
    }
    if (const Row* row = lookupRow(word)) return chooseVariant(*row, context);
    return pronounceUnknown(word);
}

// Here the start forms win even if the phrase also ends the run, unlike in chooseVariant(), where
// the final form goes first.
std::string LuxTtsG2p::pronouncePhrase(const PhraseEntry& entry, const std::vector<std::string>& words,
                                       const Context& context) const {
    const auto first = words.empty() ? std::vector<std::string>{} : T::characters(words.front());
    const bool capitalized = !first.empty() && T::isUpper(first.front());
    // Used when the entry has no form for this place. The last word takes its final form if the
    // phrase ends the run; the others take mid.
    const auto wordByWord = [&] {
        std::vector<std::string> said;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (const Row* row = lookupRow(words[i])) {
                said.push_back(context.isLast && i + 1 == words.size() ? row->final.value_or(row->mid) : row->mid);
            } else {
                said.push_back(pronounceUnknown(words[i]));
            }
        }
        return joinWithSpaces(said);
    };
    if (context.atStart && capitalized && entry.startcap) return *entry.startcap;
    if (context.atStart && entry.start) return *entry.start;
    if (context.isLast) return entry.final ? *entry.final : wordByWord();
    // A pause after the phrase breaks the link to the next sound, so the r and vowel forms are
    // skipped.
    if (context.next && !context.pauseAfter) {
        if (*context.next == kLinkR && entry.rvar) return *entry.rvar;
        if (isVowelPhoneme(context.next) && entry.vowel) return *entry.vowel;
    }
    if (capitalized && entry.midcap) return *entry.midcap;
    if (entry.mid) return *entry.mid;
    // Reached when the entry was accepted for a form that does not apply here, for instance one
    // with just a vowel form before a consonant.
    return wordByWord();
}

// A row for the whole compound wins. Otherwise the parts are run together without spaces, and the
// last one alone reacts to what follows.
std::string LuxTtsG2p::pronounceHyphenated(const std::vector<std::string>& parts, const Context& context) const {
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : "-") + part;
    if (const Row* row = lookupRow(joined)) return chooseVariant(*row, context);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size()) {
            const Row* row = lookupRow(parts[i]);
            out += row != nullptr ? row->mid : pronounceUnknown(parts[i]);
            continue;
        }
        Context last = context;
        // The last part is not the first thing said, so its start form is barred even if the
        // compound opens the run. Homographs are off too, as the expectations were not worked out
        // for single parts.
        last.allowStart = false;
        out += pronounceWord(parts[i], std::nullopt, last, false);
    }
    return out;
}

// Returns one string per unit, so fewer strings than items once a phrase has matched. Three passes
// have to run in this order: units are cut first, then keys and pauses are set going forward,
// since they depend on earlier words, and finally sounds are chosen going backward, since they
// depend on later ones.
std::vector<std::string> LuxTtsG2p::pronounceRun(const std::vector<Item>& items, const std::vector<bool>& pauses) const {
    const std::size_t n = items.size();
    // pauses[i] means a pause before item i; items beyond the end of the list have none.
    const auto pausedAt = [&](std::size_t i) { return i < pauses.size() && pauses[i]; };

    // Units: the longest acceptable phrase at each word, else one item.
    std::vector<RunUnit> units;
    for (std::size_t v = 0; v < n;) {
        const Item& item = items[v];
        if (item.kind != Item::Kind::word) {
            units.push_back(makeRunUnit(item.kind == Item::Kind::hyph ? RunUnit::Kind::hyph : RunUnit::Kind::literal, v, 1));
            ++v;
            continue;
        }
        const std::size_t w = std::min<std::size_t>(n - v, static_cast<std::size_t>(data_->maxPhraseLength));
        bool matched = false;
        for (std::size_t length = w; length >= 2 && !matched; --length) {
            bool fits = true;
            std::string key;
            for (std::size_t k = v; k < v + length && fits; ++k) {
                // A pause may stand before the phrase but not inside it, and items other than
                // words end it.
                fits = items[k].kind == Item::Kind::word && (k == v || !pausedAt(k));
                if (fits) key += (k == v ? "" : " ") + T::lower(items[k].text);
            }
            if (!fits) continue;
            const auto it = data_->phrases.find(key);
            if (it == data_->phrases.end()) continue;
            const PhraseEntry& entry = it->second;
            const bool atEnd = v + length == n;
            const bool atStart = v == 0;
            // An entry with nothing but edge forms fits just at that edge. With atEndOnly, a start
            // form alone is enough only when the phrase fills the whole run.
            const bool acceptable = entry.mid || entry.midcap || entry.vowel || entry.rvar || (atEnd && entry.final) ||
                                    (atStart && (entry.start || entry.startcap) && (!entry.atEndOnly || atEnd));
            if (!acceptable) continue;
            units.push_back(makeRunUnit(RunUnit::Kind::phrase, v, length, &entry));
            v += length;
            matched = true;
        }
        if (!matched) {
            units.push_back(makeRunUnit(RunUnit::Kind::word, v, 1));
            ++v;
        }
    }

    // Context: word-class expectations and pauses, front to back.
    std::int64_t expectVerb = 0, expectVerbS = 0, expectNoun = 0, expectPast = 0, wordsSinceBreak = 0;
    const auto lowerAll = [&] {
        expectVerb = std::max<std::int64_t>(expectVerb - 1, 0);
        expectVerbS = std::max<std::int64_t>(expectVerbS - 1, 0);
        expectNoun = std::max<std::int64_t>(expectNoun - 1, 0);
        expectPast = std::max<std::int64_t>(expectPast - 1, 0);
    };
    for (RunUnit& unit : units) {
        const std::int64_t breakCount = pausedAt(unit.start) ? 0 : wordsSinceBreak;
        if (unit.kind == RunUnit::Kind::word) {
            const std::string& text = items[unit.start].text;
            // Taken before the word's own class is applied below, so a word influences later words
            // but not itself.
            unit.key = homographKey(text, expectVerb, expectVerbS, expectNoun, expectPast);
            // A pause is added before a listed word once two or more items have passed since the
            // last break, but not before the final item. If "and" and "or" are listed, "a b and c
            // d or e" pauses before both, with a count of 2 each time.
            if (data_->pauseWords.count(T::lower(text)) != 0 && breakCount >= 2 && unit.start != n - 1) {
                unit.pauseBefore = true;
                wordsSinceBreak = 0;
            } else {
                wordsSinceBreak = breakCount;
            }
        } else {
            wordsSinceBreak = breakCount;
        }
        for (std::size_t k = unit.start; k < unit.start + unit.count; ++k) {
            if (items[k].kind == Item::Kind::word) {
                if (const auto base = contractionBase(items[k].text)) {
                    // The new values are worked out on copies, then stored lowered by one for the
                    // step past this word. A verbf word sets 2 and leaves 1, which reaches the
                    // next word; a pastf word sets 3 and leaves 2, which reaches two. The first
                    // matching list decides, and a counter that its branch does not set, such as
                    // past after verbf, keeps running.
                    std::int64_t verb = expectVerb, past = expectPast, noun = expectNoun, verbS = expectVerbS;
                    if (data_->pastf.count(*base) != 0) {
                        verb = 0, past = 3, noun = 0;
                    } else if (data_->verbf.count(*base) != 0) {
                        verb = 2, noun = 0, verbS = 0;
                    } else if (data_->verbsf.count(*base) != 0) {
                        verb = 0, past = 0, noun = 0, verbS = 2;
                    } else if (data_->nounf.count(*base) != 0) {
                        verb = 0, past = 0, noun = 2, verbS = 0;
                    }
                    if (data_->verbextend.count(*base) != 0) {
                        // Words in verbextend do not use up a step, so an expectation already
                        // running survives them unchanged.
                        expectVerb = verb, expectPast = past, expectNoun = noun, expectVerbS = verbS;
                    } else {
                        expectVerb = std::max<std::int64_t>(verb - 1, 0);
                        expectPast = std::max<std::int64_t>(past - 1, 0);
                        expectVerbS = std::max<std::int64_t>(verbS - 1, 0);
                        expectNoun = std::max<std::int64_t>(noun - 1, 0);
                    }
                } else {
                    lowerAll();
                }
            }
            // The word that brought the pause does not count, so two more items must follow before
            // another is added.
            if (!unit.pauseBefore) ++wordsSinceBreak;
        }
    }

    // Output: back to front, each unit seeing what follows it.
    std::vector<std::string> outputs(units.size());
    // Lives outside the loop because next, pauseAfter and stressLater carry over from the unit
    // that follows.
    Context context;
    for (std::size_t u = units.size(); u-- > 0;) {
        const RunUnit& unit = units[u];
        context.isLast = unit.start + unit.count == n;
        context.atStart = unit.start == 0;
        context.allowStart = true;
        std::string& out = outputs[u];
        switch (unit.kind) {
            case RunUnit::Kind::phrase: {
                std::vector<std::string> words;
                for (std::size_t k = unit.start; k < unit.start + unit.count; ++k) words.push_back(items[k].text);
                out = pronouncePhrase(*unit.entry, words, context);
                break;
            }
            case RunUnit::Kind::hyph: out = pronounceHyphenated(items[unit.start].parts, context); break;
            case RunUnit::Kind::literal: out = items[unit.start].text; break;
            case RunUnit::Kind::word: out = pronounceWord(items[unit.start].text, unit.key, context, true); break;
        }
        // Set after the unit is pronounced, so it does not see its own stress. It is not cleared
        // again, and thus holds for everything earlier in the run.
        if (out.find(kPrimary) != std::string::npos) context.stressLater = true;
        context.next = firstPhoneme(out);
        // A pause before this unit is a pause after the one handled next.
        context.pauseAfter = unit.pauseBefore || pausedAt(unit.start);
    }
    return outputs;
}

}  // namespace ombrisonic
