#pragma once
// The data of the LuxTTS English grapheme-to-phoneme converter: the
// pronunciation lexicon ("luxtts_en_us_lexicon.tsv.zz", raw DEFLATE of
// tab-separated lines) and the side file ("luxtts_en_us_g2p_aux.json":
// phrases, homographs, word-class sets, letter names). Immutable once loaded;
// copies share the data, and any number of threads may read one value.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ombrisonic {

namespace LuxTtsG2pResources {
inline constexpr const char* lexiconFile = "luxtts_en_us_lexicon.tsv.zz";
inline constexpr const char* auxFile = "luxtts_en_us_g2p_aux.json";
// The installed resource folder of the two files.
std::filesystem::path folder();
}  // namespace LuxTtsG2pResources

class LuxTtsG2p {
public:
    struct Row {
        std::string mid;  // the default form, possibly empty
        std::optional<std::string> final;
        std::optional<std::string> unstr;
        std::optional<std::string> vowel;
        std::optional<std::string> pause;
        std::optional<std::string> start;
        std::optional<std::string> rvar;
    };

    struct PhraseEntry {
        std::optional<std::string> mid;
        std::optional<std::string> midcap;
        std::optional<std::string> final;
        std::optional<std::string> vowel;
        std::optional<std::string> start;
        std::optional<std::string> startcap;
        std::optional<std::string> rvar;
        bool atEndOnly = false;
        std::vector<std::string> flagWords;
    };

    struct Data {
        std::unordered_map<std::string, Row> entries;
        std::unordered_map<std::string, PhraseEntry> phrases;
        std::int64_t maxPhraseLength = 1;
        std::unordered_map<std::string, std::map<std::string, std::string>> homographs;
        std::unordered_set<std::string> verbf;
        std::unordered_set<std::string> verbsf;
        std::unordered_set<std::string> nounf;
        std::unordered_set<std::string> pastf;
        std::unordered_set<std::string> verbextend;
        std::unordered_set<std::string> pauseWords;
        std::unordered_set<std::string> allcapsWords;
        std::map<std::string, std::string> letters;
    };

    // Both files from `folder` (the installed resource folder by default).
    // LuxTtsError::tokenizerFailed "bundled G2P resources missing" when either
    // file is absent; otherwise as parseResources.
    static LuxTtsG2p loadBundledResources(const std::filesystem::path& folder = LuxTtsG2pResources::folder());

    // Reads, inflates and parses both files. LuxTtsError::tokenizerFailed for a
    // lexicon that cannot be inflated or is not UTF-8 and for a side file of the
    // wrong shape; read errors (std::system_error) and JSON syntax errors
    // (nlohmann::json::parse_error) pass as they are.
    static LuxTtsG2p parseResources(const std::filesystem::path& lexicon, const std::filesystem::path& aux);

    const Data& data() const { return *data_; }

    // One token of the text with its place in Unicode scalars (end exclusive).
    struct RawToken {
        std::string text;
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    // One element of a run: a word as written, the parts of a hyphenated
    // compound, or ready phonemes copied unchanged.
    struct Item {
        enum class Kind { word, hyph, literal };
        Kind kind = Kind::word;
        std::string text;                // word or literal
        std::vector<std::string> parts;  // hyph
        static Item word(std::string w) { return {Kind::word, std::move(w), {}}; }
        static Item hyph(std::vector<std::string> p) { return {Kind::hyph, {}, std::move(p)}; }
        static Item literal(std::string l) { return {Kind::literal, std::move(l), {}}; }
    };

    // The normalizer's three steps, then convert.
    std::string phonemize(std::string_view text) const;
    // Prepared text -> IPA with clause marks, single spaces; never fails.
    std::string convert(std::string_view prepared) const;
    // Words of ASCII letters and "'", runs of decimal digits, single other scalars; white space skipped.
    static std::vector<RawToken> tokenize(std::string_view text);
    // One pronunciation per unit of the run (a phrase unit covers several items).
    std::vector<std::string> pronounceRun(const std::vector<Item>& items, const std::vector<bool>& pauses) const;

    // The pieces of a run's pronunciation, callable alone.
    static std::optional<std::string> homographKey(std::string_view word, std::int64_t expectVerb,
                                                   std::int64_t expectVerbS, std::int64_t expectNoun,
                                                   std::int64_t expectPast);
    static std::optional<std::string> contractionBase(std::string_view word);
    const Row* lookupRow(std::string_view word) const;
    std::string spellLetters(std::string_view word) const;
    std::string pronounceUnknown(std::string_view word) const;
    static std::vector<std::string> splitWordParts(std::string_view word);
    static std::string placeStress(std::string_view pronunciation, std::string_view mark);
    static std::string appendSSuffix(std::string_view pronunciation);
    static std::optional<std::string> firstPhoneme(std::string_view pronunciation);

private:
    explicit LuxTtsG2p(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    struct Context {
        bool isLast = false;
        bool atStart = false;
        std::optional<std::string> next;  // the following unit's first phoneme
        bool pauseAfter = false;
        bool stressLater = false;
        bool allowStart = true;
    };
    static std::string chooseVariant(const Row& row, const Context& context);
    std::string pronouncePhrase(const PhraseEntry& entry, const std::vector<std::string>& words,
                                const Context& context) const;
    std::string pronounceHyphenated(const std::vector<std::string>& parts, const Context& context) const;
    std::string pronounceWord(const std::string& word, const std::optional<std::string>& key, const Context& context,
                              bool useHomographs) const;
    bool spelledOut(std::string_view word) const;
    std::string joinRun(const std::vector<Item>& items, const std::vector<bool>& pauses) const;

    std::shared_ptr<const Data> data_;
};

}  // namespace ombrisonic
