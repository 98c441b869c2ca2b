/*
 * Turns text into phonemes in two stages. phonemize first has spokenText rewrite numbers and
 * signs, cuts the result into tokens, and plans each one as prefix, parts and suffix; digit parts
 * are spoken at once, word parts become jobs. resolveJobs then answers the jobs from the lexicon
 * and sends what is left to the model together, and the plans are joined in token order.
 * phonemizeEnglishWord is a shorter path for a single word, with its own lookup table and no
 * neighbours.
 */
#include "ombrisonic/tts/morvane/MorvaneG2P.h"

#include "MorvaneScalars.h"
#include "ombrisonic/tts/frontend/SpokenSigns.h"

#include <variant>

namespace ombrisonic {

namespace {

namespace md = morvane_detail;

// For the letter runs beside digits: "covid-19" splits into "covid-" and "19", and the first is
// trimmed to "covid". An apostrophe is kept here, while the English set below strips it too.
constexpr std::u32string_view morvanePieceTrim = U"-.,/:";
constexpr std::u32string_view morvaneEnglishTrim = U"-.,/:'";

// Trims both ends only. Input made up wholly of set members gives an empty string, as begin
// reaches end and the second loop does not run.
std::u32string morvaneTrim(std::u32string_view scalars, std::u32string_view set) {
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && set.find(scalars[begin]) != std::u32string_view::npos) ++begin;
    while (end > begin && set.find(scalars[end - 1]) != std::u32string_view::npos) --end;
    return std::u32string(scalars.substr(begin, end - begin));
}

// False for empty input. Callers use it to keep bare punctuation away from the lexicon and the
// model.
bool morvaneHasWordScalar(std::u32string_view scalars) {
    for (const char32_t c : scalars) {
        if (md::isWordScalar(c)) return true;
    }
    return false;
}

// Maximal runs of decimal digits and of everything else, in order.
std::vector<std::pair<bool, std::u32string>> morvaneDigitRuns(const std::u32string& core) {
    // "b2b" gives (false, "b"), (true, "2"), (false, "b"). Neighbouring runs differ in their flag,
    // and an empty core gives no runs.
    std::vector<std::pair<bool, std::u32string>> runs;
    for (const char32_t c : core) {
        const bool digit = md::isDecimalDigit(c);
        if (runs.empty() || runs.back().first != digit) runs.emplace_back(digit, std::u32string());
        runs.back().second.push_back(c);
    }
    return runs;
}

// The lower-cased characters next to a word, or "#" where there is no neighbour to take into
// account.
struct MorvaneContext {
    std::string left;
    std::string right;
};

// A finished number text, or the index of a job.
using MorvanePart = std::variant<std::string, std::size_t>;

// Without parts the token had no word, and prefix holds its whole text. An index in parts counts
// into the jobs, and so into the results of resolveJobs.
struct MorvaneTokenPlan {
    std::string prefix;
    std::optional<std::vector<MorvanePart>> parts;
    std::string suffix;
};

}  // namespace

std::string MorvaneG2P::percentWord(MorvaneLanguage language) {
    switch (language) {
        case MorvaneLanguage::hindi: return "\u092A\u094D\u0930\u0924\u093F\u0936\u0924";
        case MorvaneLanguage::french: return "pour cent";
        case MorvaneLanguage::spanish: return "por ciento";
        default: return {};
    }
}

// The passes build on each other: digits are made ASCII and invisible scalars dropped first, so
// the later passes can look at direct neighbours.
std::u32string MorvaneG2P::normalize(std::string_view text, MorvaneLanguage language, std::string_view percent) {
    std::u32string mapped;
    for (const char32_t c : md::nfcScalars(text)) {
        // Devanagari digits become ASCII ones: U+0969 is three past U+0966 and gives '3'.
        if (c >= 0x0966 && c <= 0x096F) {
            mapped.push_back(U'0' + (c - 0x0966));
        } else if (c == 0x00AB) {
            mapped.push_back(0x201C);
        } else if (c == 0x00BB) {
            mapped.push_back(0x201D);
        } else if (!md::isInvisibleScalar(c)) {
            mapped.push_back(c);
        }
    }

    std::u32string spaced;
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        spaced.push_back(mapped[i]);
        // A danda ends a sentence. Without a space after it, the next word would stay in the same
        // token.
        const bool danda = mapped[i] == 0x0964 || mapped[i] == 0x0965;
        if (danda && i + 1 < mapped.size() && !md::isSpaceScalar(mapped[i + 1])) spaced.push_back(U' ');
    }

    std::u32string grouped;
    if (language == MorvaneLanguage::french) {
        const auto& a = spaced;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const char32_t c = a[i];
            const bool groupSpace = c == 0x20 || c == 0xA0 || c == 0x202F;
            // Drops a space between digit groups: "12 345 km" becomes "12345 km", and "1 234 567"
            // loses both. Exactly three digits must follow, then the end or something that is
            // neither '_' nor a word scalar. The tests read the unchanged input, so dropping one
            // space does not disturb the check of the next.
            if (groupSpace && i > 0 && md::isDecimalDigit(a[i - 1]) && i + 3 < a.size() &&
                md::isDecimalDigit(a[i + 1]) && md::isDecimalDigit(a[i + 2]) && md::isDecimalDigit(a[i + 3]) &&
                (i + 4 >= a.size() || (a[i + 4] != U'_' && !md::isWordScalar(a[i + 4])))) {
                continue;
            }
            grouped.push_back(c);
        }
    } else {
        grouped = std::move(spaced);
    }

    const auto percentScalars = md::scalarsOf(percent);
    std::u32string out;
    for (std::size_t i = 0; i < grouped.size(); ++i) {
        out.push_back(grouped[i]);
        if (!md::isDecimalDigit(grouped[i])) continue;
        // One space may stand between the number and the sign: French "5 %" becomes "5 pour cent".
        // Setting i to the sign's position skips both; a '%' with no digit before it stays.
        std::size_t j = i + 1;
        if (j < grouped.size() && md::isSpaceScalar(grouped[j])) ++j;
        if (j < grouped.size() && grouped[j] == U'%') {
            out.push_back(U' ');
            out += percentScalars;
            i = j;
        }
    }
    return out;
}

std::u32string MorvaneG2P::spokenText(std::string_view text, MorvaneLanguage language) {
    std::optional<RuvoTextNormalizer::Language> signs;
    // English leaves through the default branch and skips the SpokenSigns passes.
    switch (language) {
        case MorvaneLanguage::french: signs = RuvoTextNormalizer::Language::french; break;
        case MorvaneLanguage::spanish: signs = RuvoTextNormalizer::Language::spanish; break;
        case MorvaneLanguage::hindi: signs = RuvoTextNormalizer::Language::hindi; break;
        default: return speakNumberForms(normalize(text, language, percentWord(language)), language);
    }
    // Addresses and versions before the decimal and thousands forms take their digits apart.
    const auto forms = speakNumberForms(
        normalize(SpokenSigns::speakAddresses(text, *signs), language, percentWord(language)), language);
    // Runs last, so it meets only the signs the number forms left. It works on UTF-8, hence the
    // conversion there and back.
    return md::scalarsOf(SpokenSigns::speak(md::utf8Of(forms), *signs));
}

std::vector<std::u32string> MorvaneG2P::splitOnWhitespace(const std::u32string& scalars) {
    std::vector<std::u32string> tokens;
    std::u32string current;
    for (const char32_t c : scalars) {
        if (md::isSpaceScalar(c)) {
            if (!current.empty()) tokens.push_back(std::move(current));
            // A moved-from string has no specified content, so it has to be cleared before the
            // next token. Runs of spaces give no empty tokens.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

std::optional<MorvaneG2P::Word> MorvaneG2P::makeWord(const std::u32string& token) {
    std::size_t start = 0;
    while (start < token.size() && md::isEdgeScalar(token[start])) ++start;
    // Covers an empty token as well as one made only of edge scalars.
    if (start == token.size()) return std::nullopt;
    std::size_t end = token.size();
    while (end > start && md::isEdgeScalar(token[end - 1])) --end;
    auto core = token.substr(start, end - start);
    if (!morvaneHasWordScalar(core)) return std::nullopt;
    // start counts scalars of the token, which lets phonemize cut prefix and suffix out of the
    // same token later.
    return Word{std::move(core), start, start > 0, end < token.size()};
}

// The answers stand in the order of the jobs. An entry for the word between these neighbours goes
// before the plain word entry, and the model is asked last.
std::vector<std::string> MorvaneG2P::resolveJobs(const std::vector<Record>& jobs, MorvaneLanguage language) const {
    std::vector<std::string> results(jobs.size());
    const auto lexiconEntry = data_->lexicon.find(MorvaneLanguages::rawValue(language));
    // Null when the language has no lexicon; the jobs then all go to the model.
    const MorvaneG2PLexicon* lex = lexiconEntry == data_->lexicon.end() ? nullptr : &lexiconEntry->second;
    std::vector<Record> misses;
    std::vector<std::size_t> missIndex;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const auto& job = jobs[i];
        if (lex) {
            // The key has to be built just as the table's: word, left and right, joined by tabs.
            const auto contextual = lex->inContext.find(job.word + '\t' + job.left + '\t' + job.right);
            // An empty entry here does not count as an answer; the plain word entry is tried next.
            if (contextual != lex->inContext.end() && !contextual->second.empty()) {
                results[i] = contextual->second;
                continue;
            }
            if (const auto word = lex->words.find(job.word); word != lex->words.end()) {
                results[i] = word->second;
                continue;
            }
        }
        misses.push_back(job);
        missIndex.push_back(i);
    }
    // Spares the model run when the lexicon answered everything or there were no jobs.
    if (misses.empty()) return results;
    const auto answers = predictWords(misses);
    // Puts the answers back in place: if only job 1 of three was found, missIndex is {0, 2} and
    // answers[1] goes to results[2]. A job without an answer keeps its empty string.
    for (std::size_t k = 0; k < missIndex.size() && k < answers.size(); ++k) results[missIndex[k]] = answers[k];
    return results;
}

std::string MorvaneG2P::phonemize(std::string_view text, MorvaneLanguage language) const {
    const auto tokens = splitOnWhitespace(spokenText(text, language));
    std::vector<std::optional<Word>> words;
    words.reserve(tokens.size());
    // Made for the whole text first, because the right context of a token needs the word after it.
    for (const auto& token : tokens) words.push_back(makeWord(token));

    const auto contextChar = [](char32_t c) { return md::lowercased(md::utf8Of(c)); };
    const auto codeTable = data_->numbers.find(MorvaneLanguages::rawValue(language));
    // Has to live as long as table, which refers to it when the language has no number words.
    const MorvaneStringTable emptyTable;
    const auto& table = codeTable == data_->numbers.end() ? emptyTable : codeTable->second;

    std::vector<Record> jobs;
    std::vector<MorvaneTokenPlan> plans;
    plans.reserve(tokens.size());
    for (std::size_t p = 0; p < tokens.size(); ++p) {
        const auto& token = tokens[p];
        if (!words[p]) {
            // The token's own text goes to the output, so free-standing punctuation survives.
            plans.push_back({md::utf8Of(token), std::nullopt, ""});
            continue;
        }
        const auto& w = *words[p];
        MorvaneContext context{"#", "#"};
        // Neighbours count only when no punctuation stands between: in "les amis", "les" gets "a"
        // on its right and "amis" gets "s" on its left, while a comma between them leaves "#" on
        // both sides.
        if (p > 0 && !w.lead && words[p - 1] && !words[p - 1]->trail && !words[p - 1]->core.empty()) {
            context.left = contextChar(words[p - 1]->core.back());
        }
        if (p + 1 < tokens.size() && !w.trail && words[p + 1] && !words[p + 1]->lead && !words[p + 1]->core.empty()) {
            context.right = contextChar(words[p + 1]->core.front());
        }

        std::vector<std::pair<bool, std::u32string>> pieces;
        for (auto& [digit, run] : morvaneDigitRuns(w.core)) {
            if (digit) {
                pieces.emplace_back(true, std::move(run));
                continue;
            }
            auto trimmed = morvaneTrim(run, morvanePieceTrim);
            if (morvaneHasWordScalar(trimmed)) pieces.emplace_back(false, std::move(trimmed));
        }
        std::vector<MorvanePart> parts;
        for (const auto& [digit, piece] : pieces) {
            const bool first = piece == pieces.front().second;
            const bool last = piece == pieces.back().second;
            if (digit) {
                // "1 euro": a number that is the whole word, before a noun that shortens "uno".
                const bool beforeNoun = pieces.size() == 1 && p + 1 < tokens.size() && words[p + 1] &&
                                        MorvaneNumberWords::shortensOneBefore(words[p + 1]->core);
                parts.emplace_back(
                    MorvaneNumberWords::sayDigitRun(piece, language, table, first ? context.left : "#", beforeNoun));
            } else {
                // Read before the push below, so it is the index the new job will get.
                parts.emplace_back(jobs.size());
                jobs.push_back({language, first ? context.left : "#", md::utf8Of(piece), last ? context.right : "#"});
            }
        }
        // Takes the text before and after the core, counted in scalars, so that punctuation
        // returns to its place around the phonemes.
        plans.push_back({md::utf8Of(std::u32string_view(token).substr(0, w.start)), std::move(parts),
                         md::utf8Of(std::u32string_view(token).substr(w.start + w.core.size()))});
    }

    // Called once after all tokens are planned, so the misses of the whole text share one
    // predictWords call.
    const auto resolved = resolveJobs(jobs, language);
    std::string joined;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        // Tokens are joined by a single space whatever whitespace stood between them.
        if (i > 0) joined += ' ';
        const auto& plan = plans[i];
        joined += plan.prefix;
        if (!plan.parts) continue;
        for (std::size_t k = 0; k < plan.parts->size(); ++k) {
            if (k > 0) joined += ' ';
            const auto& part = (*plan.parts)[k];
            if (const auto* spoken = std::get_if<std::string>(&part)) {
                joined += *spoken;
            } else {
                joined += resolved[std::get<std::size_t>(part)];
            }
        }
        joined += plan.suffix;
    }
    // Works on the joined text, so it removes hyphens from carried punctuation as well as from the
    // phonemes.
    std::erase(joined, '-');
    return joined;
}

std::optional<std::string> MorvaneG2P::phonemizeEnglishWord(std::string_view word, bool british) const {
    const auto scalars = md::nfcScalars(word);
    for (const char32_t c : scalars) {
        // A single digit anywhere refuses the word, leaving it to the caller's next fallback.
        if (md::isDecimalDigit(c)) return std::nullopt;
    }
    // Only the ends are trimmed: "'tis" becomes "tis", while "don't" keeps its apostrophe.
    const auto rest = morvaneTrim(scalars, morvaneEnglishTrim);
    if (!morvaneHasWordScalar(rest)) return std::nullopt;
    const auto w = md::utf8Of(rest);
    const auto language = british ? MorvaneLanguage::britishEnglish : MorvaneLanguage::americanEnglish;
    if (const auto table = data_->englishLowercased.find(MorvaneLanguages::rawValue(language));
        table != data_->englishLowercased.end()) {
        // Lower case serves the lookup only; the model below gets the word in its own case.
        if (const auto entry = table->second.find(md::lowercased(w)); entry != table->second.end()) return entry->second;
    }
    // One record gives one string, so front() has an element. The "#" on both sides means the word
    // is spoken without regard to its neighbours.
    return predictWords({{language, "#", w, "#"}}).front();
}

}  // namespace ombrisonic
