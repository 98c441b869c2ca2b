#pragma once
// A compiled MeCab-format dictionary (version 102, UTF-8) read in place from
// "sys.dic", "unk.dic", "char.bin" and "matrix.bin". Every read is
// bounds-checked; a corrupt trie ends a search with what it found. Immutable
// once loaded; read it from any thread.

#include "ombrisonic/foundation/MappedData.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

class JapaneseMecabDictionary {
public:
    struct CharInfo {
        std::uint32_t categoryMask = 0;  // bit k: member of category k
        std::int64_t defaultCategory = 0;
        std::int64_t unknownLength = 0;
        bool groupRun = false;
        bool alwaysUnknown = false;
    };

    struct Entry {
        std::int64_t byteLength = 0;
        std::int64_t leftID = 0;
        std::int64_t rightID = 0;
        std::int64_t cost = 0;
        std::int64_t featureOffset = 0;
        bool operator==(const Entry&) const = default;
    };

    // One lexicon file: double-array trie over UTF-8 surfaces, token records, features.
    class Lexicon {
    public:
        // Throws KokoroAneError modelNotLoaded for a malformed file; read errors pass through.
        explicit Lexicon(const std::filesystem::path& url);

        // Entries whose surface is bytes[start, k) for some k <= end; shorter first.
        std::vector<Entry> lookup(std::span<const std::uint8_t> bytes, std::size_t end, std::size_t start) const;
        // Entries whose surface is the whole key.
        std::vector<Entry> exactMatch(std::span<const std::uint8_t> key) const;
        // Feature fields 0, 1, 2 ("*" and missing fields are empty).
        std::array<std::string, 3> features(std::int64_t featureOffset) const;

        std::int64_t leftSize() const noexcept { return leftSize_; }
        std::int64_t rightSize() const noexcept { return rightSize_; }
        std::int64_t tokenCount() const noexcept { return tokenCount_; }

    private:
        struct Unit {
            std::int64_t base;
            std::int64_t check;
        };
        Unit unit(std::int64_t index) const;
        Entry token(std::int64_t index, std::int64_t length) const;

        std::shared_ptr<const MappedData> data_;
        std::int64_t dartsUnits_ = 0;
        std::int64_t tokensOffset_ = 0;
        std::int64_t tokenCount_ = 0;
        std::int64_t featuresOffset_ = 0;
        std::int64_t featuresLength_ = 0;
        std::int64_t leftSize_ = 0;
        std::int64_t rightSize_ = 0;
    };

    // Loads the four files; throws KokoroAneError modelNotLoaded with the
    // reason (read errors pass through unchanged).
    explicit JapaneseMecabDictionary(const std::filesystem::path& directory);

    // Checks one downloaded asset by its file name; any other non-empty file passes.
    static void validateAssetFile(const std::string& name, const std::filesystem::path& url);

    CharInfo charInfo(char32_t scalar) const;
    // Right context id of the earlier word, left context id of the later one; 0 out of range.
    std::int64_t connectionCost(std::int64_t rightID, std::int64_t leftID) const;

    const Lexicon& system() const noexcept { return system_; }
    const Lexicon& unknown() const noexcept { return unknown_; }
    const std::vector<std::string>& categoryNames() const noexcept { return categoryNames_; }
    std::int64_t leftSize() const noexcept { return leftSize_; }
    std::int64_t rightSize() const noexcept { return rightSize_; }

private:
    Lexicon system_;
    Lexicon unknown_;
    std::shared_ptr<const MappedData> charData_;
    std::vector<std::string> categoryNames_;
    std::int64_t charMapOffset_ = 0;
    std::shared_ptr<const MappedData> matrix_;
    std::int64_t leftSize_ = 0;
    std::int64_t rightSize_ = 0;
};

}  // namespace ombrisonic
