#include "LinearCompose.h"

#include <algorithm>

#include "GrammarImpl.h"

namespace textnorm::fst::engine {
namespace {

// (text position, grammar state) -> composed state, by open addressing; the key
// packs both halves into 64 bits.
class ComposedStateTable {
public:
    explicit ComposedStateTable(std::size_t expected) {
        std::size_t size = 64;
        while (size < expected * 2) size *= 2;
        keys_.assign(size, kEmpty);
        ids_.resize(size);
    }

    // The state's number, or `fresh` after recording it under that number.
    int findOrAdd(std::uint32_t position, std::uint32_t grammarState, int fresh) {
        if ((count_ + 1) * 2 > keys_.size()) grow();
        const std::uint64_t key = (static_cast<std::uint64_t>(position) << 32) | grammarState;
        std::size_t slot = indexOf(key);
        while (keys_[slot] != kEmpty) {
            if (keys_[slot] == key) return ids_[slot];
            slot = (slot + 1) & (keys_.size() - 1);
        }
        keys_[slot] = key;
        ids_[slot] = fresh;
        ++count_;
        return fresh;
    }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    std::size_t indexOf(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (keys_.size() - 1);
    }

    void grow() {
        std::vector<std::uint64_t> keys(keys_.size() * 2, kEmpty);
        std::vector<int> ids(keys.size());
        keys.swap(keys_);
        ids.swap(ids_);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == kEmpty) continue;
            std::size_t slot = indexOf(keys[i]);
            while (keys_[slot] != kEmpty) slot = (slot + 1) & (keys_.size() - 1);
            keys_[slot] = keys[i];
            ids_[slot] = ids[i];
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<int> ids_;
    std::size_t count_ = 0;
};

}  // namespace

// States are numbered as the library's composition numbers them when it is
// copied out: breadth first, each state's targets in the order of its arcs.
// A state's arcs are the grammar's arcs that read nothing (stored first, since
// arcs are sorted by input label) and then those that read the next byte.
LinearComposition::LinearComposition(const Grammar& grammar, std::string_view bytes) {
    using ::fst::StdArc;
    const auto& impl = grammar.impl();
    const StdArc* flatArcs = impl.arcs.data();
    const std::uint32_t* firstArcs = impl.firstArc.data();
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tuples;  // (position, grammar state)
    // A sentence through a large classifier touches up to a few hundred grammar
    // states per byte; a small grammar cannot touch more than all of its states
    // at every position. Long texts grow the arrays as they go.
    const auto grammarStates = impl.finals.size();
    const std::size_t expected = std::min({bytes.size() * 128 + 64, grammarStates * (bytes.size() + 1),
                                           std::size_t{1} << 15});
    // The table is filled before use, so it starts at what a token's verbalizing
    // or a short sentence needs (most calls are those) and doubles as it fills:
    // clearing room for the largest case on every call cost more than the
    // composition itself.
    ComposedStateTable table(std::min(expected, bytes.size() * 16 + 64));
    tuples.reserve(expected);
    firstArc_.reserve(expected + 1);
    finals_.reserve(expected);
    arcs_.reserve(expected);
    tuples.emplace_back(0, static_cast<std::uint32_t>(impl.start));
    table.findOrAdd(0, tuples.front().second, 0);

    auto target = [&](std::uint32_t position, int grammarState) {
        const int fresh = static_cast<int>(tuples.size());
        const int id = table.findOrAdd(position, static_cast<std::uint32_t>(grammarState), fresh);
        if (id == fresh) tuples.emplace_back(position, static_cast<std::uint32_t>(grammarState));
        return id;
    };

    for (std::size_t k = 0; k < tuples.size(); ++k) {
        const auto [position, grammarState] = tuples[k];
        firstArc_.push_back(static_cast<std::uint32_t>(arcs_.size()));
        finals_.push_back(position == length ? impl.finals[grammarState] : StdArc::Weight::Zero().Value());
        const StdArc* arc = flatArcs + firstArcs[grammarState];
        const StdArc* end = flatArcs + firstArcs[grammarState + 1];
        for (; arc != end && arc->ilabel == 0; ++arc) {
            arcs_.push_back({0, arc->olabel, arc->weight.Value(), target(position, arc->nextstate)});
        }
        if (position < length) {
            const auto byte = static_cast<StdArc::Label>(static_cast<unsigned char>(bytes[position]));
            arc = std::lower_bound(arc, end, byte, [](const StdArc& a, StdArc::Label l) { return a.ilabel < l; });
            for (; arc != end && arc->ilabel == byte; ++arc) {
                arcs_.push_back({byte, arc->olabel, arc->weight.Value(), target(position + 1, arc->nextstate)});
            }
        }
        asEpsilonRemovalLeavesThem(firstArc_.back());
    }
    firstArc_.push_back(static_cast<std::uint32_t>(arcs_.size()));
}

// Epsilon removal rewrites every state's arcs even where there is no epsilon:
// arcs with the same labels and target become one, at the first one's place,
// with the lower weight, and the list is stored back to front. The search's
// order follows arc order, so the state gets its arcs as that leaves them.
void LinearComposition::asEpsilonRemovalLeavesThem(std::uint32_t first) {
    auto begin = arcs_.begin() + first;
    auto kept = begin;
    for (auto arc = begin; arc != arcs_.end(); ++arc) {
        auto same = std::find_if(begin, kept, [&](const Arc& k) {
            return k.ilabel == arc->ilabel && k.olabel == arc->olabel && k.next == arc->next;
        });
        if (same != kept) {
            same->weight = std::min(same->weight, arc->weight);
        } else {
            *kept++ = *arc;
        }
    }
    arcs_.erase(kept, arcs_.end());
    std::reverse(arcs_.begin() + first, arcs_.end());
}

}  // namespace textnorm::fst::engine
