#pragma once
// Word segmentation of Chinese runs with a four-state (begin, middle, end,
// single) hidden Markov model of word positions, best path by Viterbi; and its
// tables with their three little-endian float32 files ("jieba_hmm_start.bin",
// "jieba_hmm_trans.bin", "jieba_hmm_emit.bin"). Immutable values; any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

enum class JiebaHmmState : int { begin = 0, middle = 1, end = 2, single = 3 };

namespace JiebaHmmStates {
inline constexpr std::array<JiebaHmmState, 4> all = {JiebaHmmState::begin, JiebaHmmState::middle,
                                                     JiebaHmmState::end, JiebaHmmState::single};
std::optional<JiebaHmmState> fromRaw(int raw);
}  // namespace JiebaHmmStates

class MandarinJiebaHmmTables {
public:
    using Row = std::array<double, 4>;
    // Natural-log probabilities per state, in state order.
    using Emit = std::unordered_map<std::string, Row>;

    // Emission of every state for a character the tables do not know; finite,
    // so runs of unknown characters still have a best path.
    static const double unknownCharLogProb;

    class LoadError : public std::runtime_error {
    public:
        enum class Case { truncated, wrongSize };
        static LoadError truncated(const std::string& what);
        static LoadError wrongSize(const std::string& table, std::size_t expected, std::size_t actual);
        Case errorCase() const noexcept { return case_; }
        std::string errorDescription() const { return this->what(); }

    private:
        LoadError(Case errorCase, const std::string& description) : std::runtime_error(description), case_(errorCase) {}
        Case case_;
    };

    struct Encoded {
        std::vector<std::uint8_t> start;
        std::vector<std::uint8_t> trans;
        std::vector<std::uint8_t> emit;
    };

    // start must hold 4 values and trans 4 rows of 4: std::invalid_argument otherwise.
    MandarinJiebaHmmTables(std::vector<double> start, std::vector<std::vector<double>> trans, Emit emit);
    // Parses the three file contents; throws LoadError.
    static MandarinJiebaHmmTables fromData(std::span<const std::uint8_t> start, std::span<const std::uint8_t> trans,
                                           std::span<const std::uint8_t> emit);
    // Read errors (std::filesystem::filesystem_error) pass through unchanged.
    static MandarinJiebaHmmTables load(const std::filesystem::path& directory);
    // The three file contents; values narrowed to float32, emit sorted by code point.
    static Encoded encoded(const Row& start, const std::array<Row, 4>& trans, const Emit& emit);

    const Row& start() const { return start_; }
    const std::array<Row, 4>& trans() const { return trans_; }
    // Keys composed (NFC).
    const Emit& emit() const { return emit_; }

private:
    MandarinJiebaHmmTables() = default;
    Row start_{};
    std::array<Row, 4> trans_{};
    Emit emit_;
};

class MandarinJiebaHmm {
public:
    explicit MandarinJiebaHmm(MandarinJiebaHmmTables tables) : tables_(std::move(tables)) {}
    // The text's words in order; concatenated they give the text back.
    std::vector<std::string> segment(std::string_view text) const;
    const MandarinJiebaHmmTables& tables() const { return tables_; }

private:
    MandarinJiebaHmmTables tables_;
};

}  // namespace ombrisonic
