/*
 * Cuts Chinese text into words with a hidden Markov model whose four states say whether a
 * character begins, continues or ends a word or stands alone. The tables hold log probabilities
 * for starts, transitions and emissions; they come from memory or from three binary files, and can
 * be written back in the same layout. Segmentation looks up the emissions of each character, finds
 * the best state sequence by the Viterbi method, and closes a word after every end or single
 * state.
 */
#include "ombrisonic/g2p/mandarin/MandarinJiebaHmm.h"

#include "G2PText.h"
#include "MandarinText.h"
#include "ombrisonic/foundation/MappedData.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace ombrisonic {

namespace {

// Little-endian, whatever the machine's own order: bytes 01 02 00 00 give 513. The casts come
// before the shifts so that a high byte is not shifted into the sign bit of an int. Four bytes
// must be present from at on; nothing is checked here, and fromData tests the sizes first.
std::uint32_t hmmReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

double hmmReadFloat(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<double>(std::bit_cast<float>(hmmReadU32(bytes, at)));
}

// Lowest byte first, matching hmmReadU32: 513 is written as 01 02 00 00.
void hmmWriteU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// IEEE narrowing: round to nearest, beyond the float range an infinity.
void hmmWriteFloat(std::vector<std::uint8_t>& out, double value) {
    hmmWriteU32(out, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

// Which states may stand before each state, in the order ties are decided.
constexpr std::array<std::array<int, 2>, 4> kHmmPredecessors = {{
    {2, 3},  // begin: end, single
    {1, 0},  // middle: middle, begin
    {0, 1},  // end: begin, middle
    {3, 2},  // single: single, end
}};

}  // namespace

// The range test must come before the cast, since 0 to 3 are the values used as indices into the
// tables.
std::optional<JiebaHmmState> JiebaHmmStates::fromRaw(int raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<JiebaHmmState>(raw);
}

// Given as a bit pattern so that the double is exact and no decimal rounding creeps in. segment
// uses it in all four states for a character without an emission row.
const double MandarinJiebaHmmTables::unknownCharLogProb = std::bit_cast<double>(std::uint64_t{0xC7ED8746687A9256});

MandarinJiebaHmmTables::LoadError MandarinJiebaHmmTables::LoadError::truncated(const std::string& what) {
    return LoadError(Case::truncated, "Jieba HMM table " + what + " is truncated");
}

MandarinJiebaHmmTables::LoadError MandarinJiebaHmmTables::LoadError::wrongSize(const std::string& table,
                                                                               std::size_t expected,
                                                                               std::size_t actual) {
    return LoadError(Case::wrongSize, fmt::format("Jieba HMM table {} has size {} bytes, expected {}", table, actual,
                                                  expected));
}

// The sizes are checked before copying because the members are fixed arrays of four. Emission keys
// are brought to composed form, as segment looks characters up by their composed key; if two keys
// compose to the same text, the one visited later stays.
MandarinJiebaHmmTables::MandarinJiebaHmmTables(std::vector<double> start, std::vector<std::vector<double>> trans,
                                               Emit emit) {
    if (start.size() != 4) throw std::invalid_argument("HMM start needs 4 values");
    if (trans.size() != 4 || std::any_of(trans.begin(), trans.end(), [](const auto& row) { return row.size() != 4; })) {
        throw std::invalid_argument("HMM transitions need 4 rows of 4 values");
    }
    std::copy(start.begin(), start.end(), start_.begin());
    for (std::size_t r = 0; r < 4; ++r) std::copy(trans[r].begin(), trans[r].end(), trans_[r].begin());
    emit_.reserve(emit.size());
    for (auto& [character, row] : emit) emit_.insert_or_assign(g2ptext::nfc(character), row);
}

// Layout: start is 4 floats (16 bytes), trans is 4 rows of 4 floats (64 bytes), and emit is a run
// of 20-byte records, each a code point followed by 4 floats. An empty emit passes and gives an
// empty table, so every character is then treated as unknown.
MandarinJiebaHmmTables MandarinJiebaHmmTables::fromData(std::span<const std::uint8_t> start,
                                                         std::span<const std::uint8_t> trans,
                                                         std::span<const std::uint8_t> emit) {
    if (start.size() != 16) throw LoadError::wrongSize("start", 16, start.size());
    if (trans.size() != 64) throw LoadError::wrongSize("trans", 64, trans.size());
    if (emit.size() % 20 != 0) throw LoadError::truncated("emit (size not a multiple of 20)");
    MandarinJiebaHmmTables tables;
    for (std::size_t s = 0; s < 4; ++s) tables.start_[s] = hmmReadFloat(start, s * 4);
    // Rows are the state left, columns the state entered, as segment reads them. Float 6 lands in
    // row 1, column 2: from middle to end.
    for (std::size_t i = 0; i < 16; ++i) tables.trans_[i / 4][i % 4] = hmmReadFloat(trans, i * 4);
    tables.emit_.reserve(emit.size() / 20);
    for (std::size_t at = 0; at < emit.size(); at += 20) {
        const auto codePoint = hmmReadU32(emit, at);
        // Surrogates and values past the end of Unicode are no characters and could not be turned
        // into a key, so a damaged record stops the load.
        if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            throw LoadError::truncated(fmt::format("emit codepoint U+{:x}", codePoint));
        }
        Row row;
        for (std::size_t s = 0; s < 4; ++s) row[s] = hmmReadFloat(emit, at + 4 + s * 4);
        std::string character;
        g2ptext::appendScalar(character, codePoint);
        // One scalar: composed already unless it has a singleton decomposition.
        tables.emit_.insert_or_assign(g2ptext::nfc(character), row);
    }
    return tables;
}

// The three mappings are locals and live until fromData returns, which is enough because it copies
// every number into the tables.
MandarinJiebaHmmTables MandarinJiebaHmmTables::load(const std::filesystem::path& directory) {
    const auto start = MappedData::mapFile(directory / "jieba_hmm_start.bin");
    const auto trans = MappedData::mapFile(directory / "jieba_hmm_trans.bin");
    const auto emit = MappedData::mapFile(directory / "jieba_hmm_emit.bin");
    return fromData(start->bytes(), trans->bytes(), emit->bytes());
}

// Writes the layout fromData reads. Values are narrowed to float, so a double that is not exactly
// a float comes back rounded.
MandarinJiebaHmmTables::Encoded MandarinJiebaHmmTables::encoded(const Row& start, const std::array<Row, 4>& trans,
                                                                const Emit& emit) {
    Encoded out;
    out.start.reserve(16);
    for (const auto value : start) hmmWriteFloat(out.start, value);
    out.trans.reserve(64);
    for (const auto& row : trans) {
        for (const auto value : row) hmmWriteFloat(out.trans, value);
    }
    std::vector<std::pair<std::uint32_t, const Row*>> entries;
    entries.reserve(emit.size());
    for (const auto& [character, row] : emit) {
        std::size_t length = 0;
        // A record has room for one code point, so the first scalar stands for the key, and an
        // empty key is written as 0.
        const std::uint32_t first = character.empty() ? 0 : g2ptext::decodeScalarAt(character, 0, length);
        entries.emplace_back(first, &row);
    }
    // Sorting by code point frees the output from the iteration order of the map. Equal code
    // points keep the order in which they were visited.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.emit.reserve(entries.size() * 20);
    for (const auto& [codePoint, row] : entries) {
        hmmWriteU32(out.emit, codePoint);
        for (const auto value : *row) hmmWriteFloat(out.emit, value);
    }
    return out;
}

// score[t][s] is the best log probability of a path ending in state s at character t, and
// back[t][s] is the state before it on that path. Empty text and a single character come back as
// they are, so the code below can count on at least two characters.
std::vector<std::string> MandarinJiebaHmm::segment(std::string_view text) const {
    auto characters = mandarintext::characters(text);
    if (characters.size() <= 1) return characters;
    const auto n = characters.size();
    constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
    std::vector<std::array<double, 4>> score(n);
    std::vector<std::array<int, 4>> back(n);
    const auto& emitTable = tables_.emit();
    const MandarinJiebaHmmTables::Row unknown = {
        MandarinJiebaHmmTables::unknownCharLogProb, MandarinJiebaHmmTables::unknownCharLogProb,
        MandarinJiebaHmmTables::unknownCharLogProb, MandarinJiebaHmmTables::unknownCharLogProb};
    // Returns a reference, either into the table or to the local unknown row, so no row is copied
    // per character.
    const auto emission = [&](std::size_t t) -> const MandarinJiebaHmmTables::Row& {
        const auto found = emitTable.find(mandarintext::composedKey(characters[t]));
        return found == emitTable.end() ? unknown : found->second;
    };
    const auto& start = tables_.start();
    const auto& trans = tables_.trans();
    {
        const auto& e = emission(0);
        // Text can open with the beginning of a word or a single character; negative infinity bars
        // middle and end from starting a path.
        score[0] = {start[0] + e[0], minusInfinity, minusInfinity, start[3] + e[3]};
        back[0] = {0, 1, 2, 3};
    }
    for (std::size_t t = 1; t < n; ++t) {
        const auto& e = emission(t);
        for (int s = 0; s < 4; ++s) {
            double best = minusInfinity;
            // Preset to a valid state, because no candidate beats negative infinity when both
            // predecessors are barred, and back must still hold a usable index.
            int bestPrevious = kHmmPredecessors[s][0];
            for (const int p : kHmmPredecessors[s]) {
                const double candidate = score[t - 1][p] + trans[p][s] + e[s];
                // The strict comparison keeps the predecessor listed first when two are equal,
                // which is why the order in kHmmPredecessors matters.
                if (candidate > best) {
                    best = candidate;
                    bestPrevious = p;
                }
            }
            score[t][s] = best;
            back[t][s] = bestPrevious;
        }
    }
    // The last character must close a word, so begin and middle are not considered even if they
    // score higher. A tie goes to end.
    int state = score[n - 1][2] >= score[n - 1][3] ? 2 : 3;
    std::vector<int> path(n);
    // Follows the back pointers from the last character to the first. The state is stored before
    // stepping back, as back[t] names the state at t - 1.
    for (std::size_t t = n; t-- > 0;) {
        path[t] = state;
        state = back[t][state];
    }
    std::vector<std::string> words;
    std::string pending;
    for (std::size_t t = 0; t < n; ++t) {
        pending += characters[t];
        // A word closes after end or single: the path 0, 1, 2, 3 over four characters gives one
        // word of three characters and one of a single character.
        if (path[t] == 2 || path[t] == 3) {
            words.push_back(std::move(pending));
            // A moved-from string has unspecified content, so it is cleared before the next word
            // is collected.
            pending.clear();
        }
    }
    if (!pending.empty()) words.push_back(std::move(pending));
    return words;
}

}  // namespace ombrisonic
