#pragma once
// Text -> Morvane phonemes for Hindi, French and Spanish, and the English
// word fallback: normalisation, tokens with punctuation carried through,
// number words from the tables, lexicon lookups in and out of context, and
// one batched model run for every miss of a text. An immutable value sharing
// its tables and model; thread-safe.

#include "ombrisonic/tts/morvane/MorvaneG2PData.h"
#include "ombrisonic/tts/morvane/MorvaneTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ml {
class Model;
}

namespace ombrisonic {

class MorvaneG2P {
public:
    // The speakable middle of a token: core scalars, where it starts, and
    // whether punctuation stood before or after it.
    struct Word {
        std::u32string core;
        std::size_t start = 0;
        bool lead = false;
        bool trail = false;
        bool operator==(const Word&) const = default;
    };

    // One neural model input: a word (any case) between two context characters.
    struct Record {
        MorvaneLanguage language = MorvaneLanguage::americanEnglish;
        std::string left;
        std::string word;
        std::string right;
    };

    static constexpr std::size_t batchSize = 64;
    static constexpr std::size_t maxWordScalars = 60;

    MorvaneG2P(std::shared_ptr<const MorvaneG2PData> data, std::shared_ptr<platform::ml::Model> model);

    // Never rejects a text; throws MorvaneError::predictionFailed from the model run.
    std::string phonemize(std::string_view text, MorvaneLanguage language) const;
    // Nothing for a word with a digit or nothing speakable.
    std::optional<std::string> phonemizeEnglishWord(std::string_view word, bool british) const;

    // After normalize: French, Spanish and Hindi decimals, clock times and money in
    // words, numbers left as digits ("3,14" -> "3 virgule 14", "10:30" -> "10 y 30",
    // "₹5.20" -> "5 रुपये और 20 पैसे"); other languages unchanged.
    static std::u32string speakNumberForms(const std::u32string& scalars, MorvaneLanguage language);
    // The text phonemize reads: normalize, speakNumberForms, then the signs
    // those leave (ratios, sums, "¥", versions, fractions, handles) in the
    // language's words, so no sign is dropped; the digits stay for the number words.
    static std::u32string spokenText(std::string_view text, MorvaneLanguage language);

    // One string per record, batches of 64.
    std::vector<std::string> predictWords(const std::vector<Record>& records) const;
    std::vector<std::int32_t> encodeRecord(const Record& record) const;
    std::vector<std::string> runModel(const std::vector<std::vector<std::int32_t>>& batch) const;
    // Repeats merged, blank 0 and ids out of range emit nothing.
    std::string collapseBest(std::span<const std::int32_t> ids) const;

    // Pieces of the front end, exposed for tests.
    static std::u32string normalize(std::string_view text, MorvaneLanguage language, std::string_view percentWord);
    static std::vector<std::u32string> splitOnWhitespace(const std::u32string& scalars);
    static std::optional<Word> makeWord(const std::u32string& token);
    // "प्रतिशत", "pour cent", "por ciento"; empty for English.
    static std::string percentWord(MorvaneLanguage language);

    const MorvaneG2PData& data() const noexcept { return *data_; }
    const std::shared_ptr<platform::ml::Model>& model() const noexcept { return model_; }

private:
    std::vector<std::string> resolveJobs(const std::vector<Record>& jobs, MorvaneLanguage language) const;

    std::shared_ptr<const MorvaneG2PData> data_;
    std::shared_ptr<platform::ml::Model> model_;
};

// Number words from a language's "numbers" table; missing keys give empty pieces.
namespace MorvaneNumberWords {
// A digit run (any script) as its text: at most 9 digits one number, more
// digit by digit; empty for English. soundBefore matters for Spanish only.
// beforeMasculineNoun: Spanish says "un euro", "veintiún euros" (the final
// vowel of uno dropped, as before "mil").
std::string sayDigitRun(std::u32string_view digits, MorvaneLanguage language, const MorvaneStringTable& table,
                        const std::string& soundBefore, bool beforeMasculineNoun = false);
// The Spanish masculine nouns (the currency words said after an amount) that
// shorten "uno" before them.
bool shortensOneBefore(std::u32string_view word);
std::vector<std::string> hindi(std::uint64_t n, const MorvaneStringTable& table);
std::vector<std::string> french(std::uint64_t n, const MorvaneStringTable& table, bool topLevel);
std::vector<std::string> spanish(std::uint64_t n, const MorvaneStringTable& table);
std::vector<std::string> spanishMultiplier(std::uint64_t n, const MorvaneStringTable& table);
// b -> β, d -> ð, ɡ -> ɣ at the piece's first non-stress scalar, unless after "#nmɲŋ" (and "l" for d).
std::string spanishLenition(const std::string& piece, const std::string& soundBefore);
bool containsScalars(std::string_view text, std::string_view part);
}  // namespace MorvaneNumberWords

}  // namespace ombrisonic
