#pragma once
// The polyphonic characters the g2pW model resolves and its output labels,
// read from "POLYPHONIC_CHARS.txt" (one "<hanzi><tab or space><label>" per
// line). Label order is the model's output order, character order its
// char_ids; both come from sorting by Unicode scalars, not from the file.
// Immutable after construction; safe to share between threads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

class MandarinPolyphoneCatalog {
public:
    class LoadError : public std::runtime_error {
    public:
        enum class Case { malformed };
        static LoadError malformed(const std::string& message);
        Case errorCase() const noexcept { return Case::malformed; }
        std::string errorDescription() const { return what(); }

    private:
        explicit LoadError(const std::string& description) : std::runtime_error(description) {}
    };

    // Parses the file's text; throws LoadError at the first bad line.
    explicit MandarinPolyphoneCatalog(std::string_view text);
    // Reads the file as UTF-8; read errors (std::filesystem::filesystem_error) pass through,
    // text that is not UTF-8 throws std::runtime_error.
    static MandarinPolyphoneCatalog load(const std::filesystem::path& fileURL);

    // The character's label indices in file order, or nothing when unknown.
    std::optional<std::vector<std::int64_t>> candidates(std::string_view character) const;
    std::optional<std::string> bopomofo(std::int64_t forLabel) const;
    std::optional<std::string> bopomofoDigitForm(std::int64_t forLabel) const;
    // Trailing tone marks ˊ ˇ ˋ ˙ become 2 3 4 5; an unmarked label gets 1.
    static std::string toneDigitForm(std::string_view label);

    const std::vector<std::string>& chars() const { return chars_; }
    const std::vector<std::string>& labels() const { return labels_; }
    const std::unordered_map<std::string, std::vector<std::int64_t>>& candidatesByChar() const {
        return candidatesByChar_;
    }
    const std::unordered_map<std::string, std::int64_t>& charIndex() const { return charIndex_; }

private:
    std::vector<std::string> chars_;
    std::vector<std::string> labels_;
    // Keys composed (NFC).
    std::unordered_map<std::string, std::vector<std::int64_t>> candidatesByChar_;
    std::unordered_map<std::string, std::int64_t> charIndex_;
};

}  // namespace ombrisonic
