#pragma once
// A pronunciation lexicon read from JSON: lower-case entries, case-sensitive
// entries and the words that begin with an aspirated h. An immutable value
// once built; read it from any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ombrisonic {

struct KokoroAneLexicon {
    // Keys are stored composed, so canonically equivalent spellings are one key.
    std::unordered_map<std::string, std::string> lower;
    std::unordered_map<std::string, std::string> caseSensitive;
    std::unordered_set<std::string> hAspireWords;

    // {"lower": {word: [pieces]}, "caseSensitive": {...} or null, "hAspire": [...] or null};
    // the pieces of one pronunciation are joined without separator. Any failure
    // throws KokoroAneError inputProcessingFailed naming the file.
    static KokoroAneLexicon load(const std::filesystem::path& url);

    // The case-sensitive entry for the exact spelling, else the lower-case
    // entry of the lower-cased word, else nothing.
    std::optional<std::string> lookup(std::string_view word) const;
    // Membership in hAspireWords, by canonical equivalence.
    bool isHAspire(std::string_view word) const;

    // Shared, built once.
    static const KokoroAneLexicon& empty();
};

}  // namespace ombrisonic
