/*
 * Turns a word into the label ids that a CTC alignment head is scored against. Loading parses a
 * tokenizer JSON into a vocabulary and an ordered merge list, from which the constructor derives
 * the blank id, the unknown id and the merge ranks. Encoding then reads those members without
 * changing them: the word is normalised, marked with the word-start token, split into scalars,
 * joined pair by pair in rank order and looked up, with bytes as the fallback. Normalisation also
 * consults a case-folding table built on first use and shared by all instances.
 */
#include "ombrisonic/asr/cohere/CohereAlignmentTokenizer.h"

#include "CohereFiles.h"
#include "ombrisonic/asr/cohere/CohereAsrError.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace ombrisonic {
namespace {

using CohereFoldTable = std::unordered_map<char32_t, std::u32string>;

// The scalars whose full case folding differs from their lower case once NFKC
// has run; values come from the full folding.
const CohereFoldTable& cohereFoldTable() {
    // A function-local static is initialised once even when several threads arrive together, and
    // is only read afterwards. Values may be longer than their key: U+00DF (ß) maps to "ss", while
    // final sigma U+03C2 maps to the ordinary U+03C3.
    static const CohereFoldTable table = [] {
        std::vector<std::pair<char32_t, char32_t>> ranges{
            {0x00DF, 0x00DF}, {0x01F0, 0x01F0}, {0x0345, 0x0345}, {0x0390, 0x0390}, {0x03B0, 0x03B0},
            {0x03C2, 0x03C2}, {0x13F8, 0x13FD}, {0x1C80, 0x1C88}, {0x1E96, 0x1E99}, {0x1F50, 0x1F50},
            {0x1F52, 0x1F52}, {0x1F54, 0x1F54}, {0x1F56, 0x1F56}, {0x1F80, 0x1F87}, {0x1F90, 0x1F97},
            {0x1FA0, 0x1FA7}, {0x1FB2, 0x1FB4}, {0x1FB6, 0x1FB7}, {0x1FC2, 0x1FC4}, {0x1FC6, 0x1FC7},
            {0x1FD2, 0x1FD2}, {0x1FD6, 0x1FD7}, {0x1FE2, 0x1FE2}, {0x1FE4, 0x1FE4}, {0x1FE6, 0x1FE7},
            {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FF7}, {0xAB70, 0xABBF},
        };
        CohereFoldTable built;
        for (const auto& [first, last] : ranges) {
            for (char32_t c = first; c <= last; ++c) {
                icu::UnicodeString folded(static_cast<UChar32>(c));
                folded.foldCase(U_FOLD_CASE_DEFAULT);
                std::u32string value;
                for (int32_t i = 0; i < folded.length(); i = folded.moveIndex32(i, 1))
                    value += static_cast<char32_t>(folded.char32At(i));
                built.emplace(c, std::move(value));
            }
        }
        return built;
    }();
    return table;
}

std::u32string cohereScalars(const icu::UnicodeString& text) {
    std::u32string out;
    // moveIndex32 steps by code point, so a surrogate pair yields one scalar; a plain ++i would
    // visit its second half again.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) out += static_cast<char32_t>(text.char32At(i));
    return out;
}

std::string cohereUtf8(const std::u32string& scalars) {
    icu::UnicodeString text;
    for (char32_t c : scalars) text.append(static_cast<UChar32>(c));
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::u32string cohereScalarsOfUtf8(std::string_view text) {
    // fromUTF8 replaces malformed sequences with U+FFFD instead of failing.
    return cohereScalars(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
}

// Letter numbers such as Roman numeral signs do not count here; only decimal digits and the "other
// number" category do.
bool cohereIsNumber(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_OTHER_NUMBER;
}

// Letters, combining marks, numbers and separators fall to the default and stay. The apostrophe is
// other punctuation, so "don't" becomes "dont".
bool cohereIsDropped(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED: return true;
    default: return false;
    }
}

// "left right" split once at a space after leading spaces; the rest is kept as it is.
std::optional<std::pair<std::string, std::string>> cohereMergeFromString(const std::string& text) {
    // "ab cd" gives ("ab", "cd") and "a b c" gives ("a", "b c"). Text without a space, or with
    // nothing after it, gives no pair.
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos) return std::nullopt;
    const auto cut = text.find(' ', start);
    if (cut == std::string::npos || cut + 1 >= text.size()) return std::nullopt;
    return std::make_pair(text.substr(start, cut - start), text.substr(cut + 1));
}

// The NUL between the halves keeps different pairs apart: without it ("ab", "c") and ("a", "bc")
// would share the key "abc".
std::string cohereMergeKey(const std::string& left, const std::string& right) {
    std::string key;
    key.reserve(left.size() + right.size() + 1);
    key.append(left).push_back('\0');
    key.append(right);
    return key;
}

}  // namespace

CohereAlignmentTokenizer CohereAlignmentTokenizer::load(const std::filesystem::path& path,
                                                        std::string_view wordStartToken) {
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined is also reported
    // as modelNotFound.
    if (!std::filesystem::exists(path, ec))
        throw CohereAsrError::modelNotFound("Alignment tokenizer not found at " + path.string());
    return loadData(detail::cohereReadFile(path), wordStartToken);
}

CohereAlignmentTokenizer CohereAlignmentTokenizer::loadData(std::string_view json, std::string_view wordStartToken) {
    // Malformed JSON leaves here as the JSON library's own parse exception; CohereAsrError covers
    // only a well-formed document of the wrong shape.
    const auto root = nlohmann::json::parse(json);
    if (!root.is_object()) throw CohereAsrError::invalidInput("Alignment tokenizer JSON root is not an object");
    const auto model = root.find("model");
    if (model == root.end() || !model->is_object())
        throw CohereAsrError::invalidInput("Alignment tokenizer JSON has no `model`");
    const auto vocabJson = model->find("vocab");
    if (vocabJson == model->end() || !vocabJson->is_object())
        throw CohereAsrError::invalidInput("Alignment tokenizer JSON has no `model.vocab`");
    std::unordered_map<std::string, int64_t> vocab;
    for (const auto& [piece, id] : vocabJson->items()) {
        // The library stores non-negative integers as unsigned, and one above the int64_t maximum
        // would turn negative in the conversion below. Fractions and non-numbers fail as well, and
        // a single bad id rejects the whole vocabulary.
        const bool fits = id.is_number_integer() &&
                          (!id.is_number_unsigned() ||
                           id.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
        if (!fits) throw CohereAsrError::invalidInput("Alignment tokenizer JSON has no `model.vocab`");
        vocab[piece] = id.get<int64_t>();
    }

    std::vector<std::pair<std::string, std::string>> merges;
    const auto mergesJson = model->find("merges");
    if (mergesJson != model->end() && mergesJson->is_array()) {
        const auto& list = *mergesJson;
        // Merges come either as two-element lists or as "left right" strings. A list that mixes
        // the two forms, or holds anything else, loads no merges and raises no error; encoding
        // then works on single scalars.
        const bool allLists = std::all_of(list.begin(), list.end(), [](const nlohmann::json& element) {
            return element.is_array() &&
                   std::all_of(element.begin(), element.end(), [](const auto& s) { return s.is_string(); });
        });
        const bool allStrings =
            std::all_of(list.begin(), list.end(), [](const nlohmann::json& element) { return element.is_string(); });
        // Entries that do not give two halves are skipped. Ranks are positions in the resulting
        // vector, so a skipped entry shifts later ranks down but leaves their relative order
        // intact.
        if (allLists) {
            for (const auto& element : list)
                if (element.size() == 2) merges.emplace_back(element[0].get<std::string>(), element[1].get<std::string>());
        } else if (allStrings) {
            for (const auto& element : list)
                if (auto pair = cohereMergeFromString(element.get<std::string>())) merges.push_back(std::move(*pair));
        }
    }
    const auto unk = model->find("unk_token");
    const std::string unkToken = unk != model->end() && unk->is_string() ? unk->get<std::string>() : "<unk>";
    return CohereAlignmentTokenizer(std::move(vocab), merges, std::string(wordStartToken), unkToken);
}

CohereAlignmentTokenizer::CohereAlignmentTokenizer(std::unordered_map<std::string, int64_t> vocab,
                                                   const std::vector<std::pair<std::string, std::string>>& merges,
                                                   std::string wordStartToken, const std::string& unkToken)
    : vocab_(std::move(vocab)), wordStartToken_(std::move(wordStartToken)) {
    // The word-start token's id doubles as the blank when the vocabulary has it. Otherwise the
    // blank is one past the largest id, so ids 0 to 99 give 100, which no piece uses. An empty
    // vocabulary leaves blankId_ at its declared default.
    if (const auto found = vocab_.find(wordStartToken_); found != vocab_.end()) {
        blankId_ = found->second;
    } else if (!vocab_.empty()) {
        int64_t largest = std::numeric_limits<int64_t>::min();
        for (const auto& [piece, id] : vocab_) largest = std::max(largest, id);
        // A largest id at the top of the range has no successor; saturate rather than wrap.
        blankId_ = largest == std::numeric_limits<int64_t>::max() ? largest : largest + 1;
    }
    if (const auto found = vocab_.find(unkToken); found != vocab_.end()) unkId_ = found->second;
    // A lower index means an earlier merge. Assignment overwrites, so a pair listed twice takes
    // the rank of its last occurrence.
    for (size_t i = 0; i < merges.size(); ++i)
        mergeRanks_[cohereMergeKey(merges[i].first, merges[i].second)] = static_cast<int64_t>(i);
}

// The order of steps matters: the fold table presumes NFKC and lower-casing have run, and
// whitespace must be unified before its neighbours are tested. For example, " U.S. 3.5%" becomes
// "us 3.5".
std::string CohereAlignmentTokenizer::normalizeWord(std::string_view word) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfkc = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), static_cast<int32_t>(word.size())));
    // If ICU cannot supply or apply NFKC, the text goes on uncomposed and the word is still
    // encoded.
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfkc->normalize(text, status);
        if (U_SUCCESS(status)) text = composed;
    }
    // The root locale keeps the result independent of the machine's language; under Turkish rules
    // "I" would become a dotless i and miss its vocabulary entry.
    text.toLower(icu::Locale::getRoot());

    const auto& fold = cohereFoldTable();
    std::u32string folded;
    for (char32_t c : cohereScalars(text)) {
        const auto found = fold.find(c);
        if (found == fold.end())
            folded += c;
        else
            folded += found->second;
    }

    std::u32string collapsed;
    bool inSpace = false;
    for (char32_t c : folded) {
        // U+001C to U+001F lack the Unicode White_Space property. Without the extra test they
        // would be dropped later as control characters, gluing the words on either side together.
        const bool space = u_isUWhiteSpace(static_cast<UChar32>(c)) || (c >= 0x1C && c <= 0x1F);
        if (space) {
            if (!inSpace) collapsed += U' ';
            inSpace = true;
        } else {
            collapsed += c;
            inSpace = false;
        }
    }

    std::u32string kept;
    for (size_t i = 0; i < collapsed.size(); ++i) {
        const char32_t c = collapsed[i];
        // A decimal point survives only between two numbers, and U+066B, the Arabic decimal
        // separator, is rewritten to "." there. Elsewhere both vanish, the latter through
        // cohereIsDropped. Neighbours are read from collapsed, not kept, so characters removed
        // later still separate: the point in "3.-5" is dropped.
        if (c == U'.' || c == 0x066B) {
            const bool betweenNumbers =
                i > 0 && i + 1 < collapsed.size() && cohereIsNumber(collapsed[i - 1]) && cohereIsNumber(collapsed[i + 1]);
            if (betweenNumbers) {
                kept += U'.';
                continue;
            }
            if (c == U'.') continue;
        }
        if (!cohereIsDropped(c)) kept += c;
    }
    // A word made only of punctuation ends up empty here, and encodeWord then returns no ids for
    // it.
    const auto first = kept.find_first_not_of(U' ');
    if (first == std::u32string::npos) return "";
    const auto last = kept.find_last_not_of(U' ');
    return cohereUtf8(kept.substr(first, last - first + 1));
}

std::vector<int64_t> CohereAlignmentTokenizer::encodeWord(std::string_view word) const {
    const std::string normalized = normalizeWord(word);
    if (normalized.empty()) return {};
    std::string marked = wordStartToken_;
    // Going byte by byte cannot split a character, since 0x20 never occurs inside a multi-byte
    // UTF-8 sequence. With "▁" as the word-start token, "us 3.5" becomes "▁us▁3.5".
    for (char c : normalized) {
        if (c == ' ')
            marked += wordStartToken_;
        else
            marked += c;
    }
    std::vector<std::string> pieces;
    for (char32_t c : cohereScalarsOfUtf8(marked)) pieces.push_back(cohereUtf8(std::u32string(1, c)));

    // Each round joins the one adjacent pair with the lowest rank, the leftmost on ties because
    // the comparison is strict. With (o, w) at rank 0 and (l, o) at rank 1, "l o w" becomes "l
    // ow", and (l, o) no longer applies. Every round removes a piece, so the loop ends.
    while (pieces.size() > 1 && !mergeRanks_.empty()) {
        std::optional<size_t> best;
        int64_t bestRank = 0;
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            const auto found = mergeRanks_.find(cohereMergeKey(pieces[i], pieces[i + 1]));
            if (found == mergeRanks_.end()) continue;
            if (!best || found->second < bestRank) {
                best = i;
                bestRank = found->second;
            }
        }
        if (!best) break;
        pieces[*best] += pieces[*best + 1];
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(*best) + 1);
    }

    std::vector<int64_t> ids;
    // Labels must never contain the blank, so a word-start token left standing alone disappears
    // when its id is the blank. Pieces it was merged into have ids of their own and stay.
    const auto push = [&](int64_t id) {
        if (id != blankId_) ids.push_back(id);
    };
    for (const auto& piece : pieces) {
        if (const auto found = vocab_.find(piece); found != vocab_.end()) {
            push(found->second);
            continue;
        }
        // A piece absent from the vocabulary is spelled as its UTF-8 bytes, even if parts of it
        // have entries. A missing "é" looks up "<0xC3>" and "<0xA9>", with upper-case hex as the
        // names require; each byte without an entry gives its own unknown id.
        for (unsigned char byte : piece) {
            const auto found = vocab_.find(fmt::format("<0x{:02X}>", byte));
            push(found != vocab_.end() ? found->second : unkId_);
        }
    }
    return ids;
}

}  // namespace ombrisonic
