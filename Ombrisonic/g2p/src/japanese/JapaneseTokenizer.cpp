/*
 * Splits Japanese text into words by finding the cheapest path through a lattice of dictionary
 * entries. tokenize decodes the text into scalars with their character categories, then moves from
 * left to right, adding a node for each candidate word and linking it to its cheapest predecessor.
 * Nodes refer to each other by index, and endIndex lists the nodes that end at each byte offset.
 * At the end the cheapest final node is followed back to the start and the path is reversed into
 * words. Apart from the shared, constant dictionary, the working state is local to one call.
 */
#include "ombrisonic/g2p/japanese/JapaneseTokenizer.h"

#include "G2PText.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <unordered_map>

namespace ombrisonic {

namespace {

// offset and length count UTF-8 bytes, while positions in the scalar vector count characters; the
// lattice works in bytes and the category runs in characters.
struct LatticeScalar {
    std::size_t offset;
    std::size_t length;
    char32_t value;
};

struct LatticeCandidate {
    std::int64_t byteLength;
    std::int64_t leftID;
    std::int64_t rightID;
    std::int64_t cost;
    std::int64_t featureOffset;
    bool isUnknown;
};

// cost is the total from the start of the text up to and including this word, not the word's own
// cost. previous is an index into the node vector, with -1 for the start node.
struct LatticeNode {
    std::size_t start;
    std::size_t end;
    std::int64_t cost;
    std::int64_t rightID;
    std::int64_t featureOffset;
    bool isUnknown;
    std::int64_t charType;
    std::int64_t previous;
};

// End scalar index of each same-category run, computed once per run (scanning a
// long run again from each of its positions would be quadratic).
class CategoryRuns {
public:
    // Keeps references, so both vectors must outlive this object and must not change once runEnd
    // has been called.
    CategoryRuns(const std::vector<LatticeScalar>& scalars, const std::vector<JapaneseMecabDictionary::CharInfo>& infos)
        : scalars_(scalars), infos_(infos) {}

    // mask must have a bit set, as its lowest one picks the cache row. Entries hold end + 1, which
    // leaves 0 free to mean not yet scanned: a run over scalars 2 to 4 stores 6 in each, and a
    // later call for 3 returns 5. A scalar outside the category returns its own index.
    std::size_t runEnd(std::size_t index, std::uint32_t mask) {
        std::vector<std::uint32_t>& ends = ends_[static_cast<std::size_t>(std::countr_zero(mask))];
        if (ends.empty()) ends.assign(scalars_.size(), 0);
        if (ends[index] != 0) return ends[index] - 1;
        std::size_t end = index;
        while (end < scalars_.size() && (infos_[end].categoryMask & mask) != 0) ++end;
        for (std::size_t k = index; k < end; ++k) ends[k] = static_cast<std::uint32_t>(end + 1);
        return end;
    }

private:
    const std::vector<LatticeScalar>& scalars_;
    const std::vector<JapaneseMecabDictionary::CharInfo>& infos_;
    std::array<std::vector<std::uint32_t>, 32> ends_;
};

// Going through ICU replaces malformed UTF-8 with U+FFFD, so the surface is valid text even if the
// input was not.
std::string latticeText(std::span<const std::uint8_t> bytes) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<int32_t>(bytes.size())))
        .toUTF8String(out);
    return out;
}

}  // namespace

// The dictionary must not be null, because tokenize dereferences it without a test.
JapaneseTokenizer::JapaneseTokenizer(std::shared_ptr<const JapaneseMecabDictionary> dictionary)
    : dictionary_(std::move(dictionary)) {}

std::vector<JapaneseTokenizer::Word> JapaneseTokenizer::tokenize(std::string_view text) const {
    std::vector<Word> words;
    if (text.empty()) return words;
    const JapaneseMecabDictionary& dictionary = *dictionary_;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());

    std::vector<LatticeScalar> scalars;
    std::vector<JapaneseMecabDictionary::CharInfo> infos;
    std::size_t length = 0;
    for (std::size_t at = 0; at < text.size(); at += length) {
        const char32_t value = g2ptext::decodeScalarAt(text, at, length);
        scalars.push_back({at, length, value});
        infos.push_back(dictionary.charInfo(value));
    }
    CategoryRuns runs(scalars, infos);

    // Node 0 is the start of the text, not a word. It ends at byte 0 with no cost, which gives the
    // first words a predecessor.
    std::vector<LatticeNode> nodes = {{0, 0, 0, 0, -1, false, 0, -1}};
    std::unordered_map<std::size_t, std::vector<std::size_t>> endIndex = {{0, {0}}};
    std::vector<LatticeCandidate> candidates;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const auto [s, n, value] = scalars[i];
        const auto reaching = endIndex.find(s);
        // No path of words ends here, so a word starting here could not be joined to the start.
        if (reaching == endIndex.end() || reaching->second.empty()) continue;
        if (u_hasBinaryProperty(static_cast<UChar32>(value), UCHAR_WHITE_SPACE)) {
            // Skipped: the words on both sides join as if adjacent.
            const std::vector<std::size_t> carried = reaching->second;
            auto& target = endIndex[s + n];
            target.insert(target.end(), carried.begin(), carried.end());
            continue;
        }
        candidates.clear();
        for (const auto& entry : dictionary.system().lookup(bytes, bytes.size(), s)) {
            candidates.push_back({entry.byteLength, entry.leftID, entry.rightID, entry.cost, entry.featureOffset, false});
        }
        const JapaneseMecabDictionary::CharInfo info = infos[i];
        // Guessed words fill in where the dictionary has none, and compete with its entries where
        // the category asks for that.
        if (candidates.empty() || info.alwaysUnknown) {
            const std::uint32_t mask = info.defaultCategory < 32 ? (1u << info.defaultCategory) : 0u;
            std::vector<std::int64_t> lengths;
            const auto addLength = [&](std::int64_t byteLength) {
                if (std::find(lengths.begin(), lengths.end(), byteLength) == lengths.end()) lengths.push_back(byteLength);
            };
            // Offers the whole run, then prefixes of up to unknownLength scalars. For a run of
            // three 3-byte characters and an unknownLength of 2, the lengths are 9, 3 and 6.
            // addLength drops repeats, which would only add equal nodes.
            if (info.groupRun && mask != 0) {
                const std::size_t end = runs.runEnd(i, mask);
                const std::size_t endOffset = end < scalars.size() ? scalars[end].offset : text.size();
                if (endOffset > s) addLength(static_cast<std::int64_t>(endOffset - s));
            }
            for (std::int64_t k = 0; k < info.unknownLength; ++k) {
                const std::size_t at = i + static_cast<std::size_t>(k);
                if (at >= scalars.size() || (infos[at].categoryMask & mask) == 0) break;
                addLength(static_cast<std::int64_t>(scalars[at].offset + scalars[at].length - s));
            }
            // With no usable category, one character still becomes a candidate length, so the
            // lattice can move on.
            if (lengths.empty()) addLength(static_cast<std::int64_t>(n));
            const auto& names = dictionary.categoryNames();
            const std::string name = info.defaultCategory < static_cast<std::int64_t>(names.size())
                                         ? names[static_cast<std::size_t>(info.defaultCategory)]
                                         : "DEFAULT";
            const auto entries = dictionary.unknown().exactMatch(
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
            for (const std::int64_t byteLength : lengths) {
                for (const auto& entry : entries) {
                    candidates.push_back({byteLength, entry.leftID, entry.rightID, entry.cost, entry.featureOffset, true});
                }
            }
        }
        const std::vector<std::size_t> predecessors = endIndex[s];
        // Keeps just the cheapest way to reach each candidate. With predecessors costing 100 and
        // 80, connections of 10 and 50 and a word cost of 20, the totals are 130 and 150, so the
        // dearer predecessor wins. A tie goes to the earlier one.
        for (const auto& candidate : candidates) {
            std::int64_t best = std::numeric_limits<std::int64_t>::max();
            std::int64_t bestIndex = -1;
            for (const std::size_t p : predecessors) {
                const std::int64_t total =
                    nodes[p].cost + candidate.cost + dictionary.connectionCost(nodes[p].rightID, candidate.leftID);
                if (total < best) {
                    best = total;
                    bestIndex = static_cast<std::int64_t>(p);
                }
            }
            const std::size_t end = s + static_cast<std::size_t>(candidate.byteLength);
            nodes.push_back({s, end, best, candidate.rightID, candidate.featureOffset, candidate.isUnknown,
                             info.defaultCategory, bestIndex});
            endIndex[end].push_back(nodes.size() - 1);
        }
    }

    const auto finals = endIndex.find(text.size());
    if (finals == endIndex.end()) return words;
    std::int64_t bestFinal = -1;
    std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
    for (const std::size_t index : finals->second) {
        // The start node gets this far when the text is nothing but whitespace; skipping it gives
        // an empty result.
        if (index == 0) continue;
        // Closes the path with context ID 0, the same ID the start node carries.
        const std::int64_t cost = nodes[index].cost + dictionary.connectionCost(nodes[index].rightID, 0);
        if (cost < bestCost) {
            bestCost = cost;
            bestFinal = static_cast<std::int64_t>(index);
        }
    }
    if (bestFinal < 0) return words;
    std::vector<std::size_t> path;
    // Stops before node 0. The path comes out last word first, hence the reverse walk below.
    for (std::int64_t at = bestFinal; at >= 1; at = nodes[static_cast<std::size_t>(at)].previous) {
        path.push_back(static_cast<std::size_t>(at));
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const LatticeNode& node = nodes[*it];
        Word word;
        word.surface = latticeText(bytes.subspan(node.start, std::min(node.end, bytes.size()) - node.start));
        // An unknown word's featureOffset came from the unknown dictionary and must not be looked
        // up in the system one, so its pron and kana are left unset.
        if (!node.isUnknown) {
            const auto fields = dictionary.system().features(node.featureOffset);
            word.pron = fields[1];
            word.kana = fields[2];
        }
        word.charType = node.charType;
        word.isUnknown = node.isUnknown;
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace ombrisonic
