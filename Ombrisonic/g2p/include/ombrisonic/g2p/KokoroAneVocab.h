#pragma once
// Phoneme symbol -> model input id, and a phoneme string -> the ids of one
// model input. An immutable value once built; read it from any thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

struct KokoroAneVocab {
    // Keys are one extended grapheme cluster each; canonically equivalent keys
    // are one key (stored composed).
    std::unordered_map<std::string, std::int32_t> map;

    KokoroAneVocab() = default;
    explicit KokoroAneVocab(std::unordered_map<std::string, std::int32_t> entries);

    // A JSON object of symbol -> integer id; members with a key that is not
    // one character, or a value that is not an integer in 32 bits, are
    // skipped. Throws KokoroAneError vocabMissing / vocabParseFailed;
    // read and JSON errors pass through unchanged.
    static KokoroAneVocab load(const std::filesystem::path& url);

    // [0, ids of the known scalars in order, 0]. Throws KokoroAneError
    // phonemeSequenceTooLong above 510 scalars, counted before anything is dropped.
    std::vector<std::int32_t> encode(std::string_view phonemes) const;

    // The number of Unicode scalars, the unit of encode's limit.
    static std::size_t phonemeLength(std::string_view phonemes);
};

}  // namespace ombrisonic
