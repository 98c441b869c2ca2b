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

private:
    explicit LuxTtsG2p(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_;
};

}  // namespace ombrisonic
