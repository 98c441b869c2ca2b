#pragma once
// Composition of a text's linear acceptor with an epsilon-free grammar whose arcs
// are sorted by input label, built straight into flat arrays. It yields the very
// machine the library's composition and epsilon removal yield before trimming
// (same state numbers, same arcs in the same order, same final weights), without
// their caches, hash tables and per-state allocations. One per call; the grammar
// is only read.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "Grammar.h"

namespace textnorm::fst::engine {

class LinearComposition {
public:
    struct Arc {
        std::int32_t ilabel;
        std::int32_t olabel;
        float weight;
        int next;
    };

    // Builds the composition of `bytes` with `grammar`, which must be
    // epsilon-free and input-sorted (see `Grammar::Impl::fastComposition`).
    LinearComposition(const Grammar& grammar, std::string_view bytes);

    // The graph interface of searchBestPath.
    std::size_t numStates() const { return finals_.size(); }
    int start() const { return finals_.empty() ? -1 : 0; }
    float finalWeight(int s) const { return finals_[static_cast<std::size_t>(s)]; }
    template <class F>
    void forEachArc(int s, F f) const {
        const auto end = firstArc_[static_cast<std::size_t>(s) + 1];
        for (auto a = firstArc_[static_cast<std::size_t>(s)]; a < end; ++a) {
            const Arc& arc = arcs_[a];
            f(arc.ilabel, arc.olabel, arc.weight, arc.next);
        }
    }

private:
    void asEpsilonRemovalLeavesThem(std::uint32_t first);

    std::vector<std::uint32_t> firstArc_;  // per state, plus one past the last
    std::vector<Arc> arcs_;
    std::vector<float> finals_;  // +infinity: not final
};

}  // namespace textnorm::fst::engine
