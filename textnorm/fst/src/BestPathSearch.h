#pragma once
// The engine's own best-path search over a composed machine, with fixed visit
// order and tie-breaks. Generic over the machine so it can be checked on small
// hand-made graphs; the engine runs it on the composed OpenFst machine.
//
// Graph provides:
//   std::size_t numStates() const;  int start() const;
//   float finalWeight(int s) const;  (+infinity: not final)
//   template <class F> void forEachArc(int s, F f) const;  f(ilabel, olabel, weight, next)

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace textnorm::fst::engine {

using LabelPath = std::vector<std::pair<std::int32_t, std::int32_t>>;

template <class Graph>
std::optional<LabelPath> searchBestPath(const Graph& graph) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const std::size_t n = graph.numStates();
    const int start = graph.start();
    if (start < 0 || static_cast<std::size_t>(start) >= n) return std::nullopt;

    // Processing order: reversed post-order of an iterative depth-first search;
    // successors are pushed in arc order, so the last arc's target is explored first.
    std::vector<unsigned char> visited(n, 0);
    std::vector<std::pair<int, bool>> stack;
    stack.reserve(n + 1);
    stack.emplace_back(start, false);
    std::vector<int> order;
    order.reserve(n);
    while (!stack.empty()) {
        auto [state, finished] = stack.back();
        stack.pop_back();
        if (finished) {
            order.push_back(state);
            continue;
        }
        if (visited[static_cast<std::size_t>(state)]) continue;
        visited[static_cast<std::size_t>(state)] = 1;
        stack.emplace_back(state, true);
        graph.forEachArc(state, [&](std::int32_t, std::int32_t, float, int next) {
            if (!visited[static_cast<std::size_t>(next)]) stack.emplace_back(next, false);
        });
    }

    // One relaxation pass; a later arc of equal distance does not replace the first.
    struct Back {
        int from = -1;
        std::int32_t ilabel = 0;
        std::int32_t olabel = 0;
    };
    std::vector<float> distance(n, kInfinity);
    std::vector<Back> back(n);
    distance[static_cast<std::size_t>(start)] = 0.0f;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const int state = *it;
        const float d = distance[static_cast<std::size_t>(state)];
        if (!(d < kInfinity)) continue;
        graph.forEachArc(state, [&](std::int32_t ilabel, std::int32_t olabel, float weight, int next) {
            const float candidate = d + weight;
            auto target = static_cast<std::size_t>(next);
            if (candidate < distance[target]) {
                distance[target] = candidate;
                back[target] = {state, ilabel, olabel};
            }
        });
    }

    // Best final state; with equal totals the lowest-numbered state wins.
    float bestTotal = kInfinity;
    int best = -1;
    for (std::size_t s = 0; s < n; ++s) {
        const float finalWeight = graph.finalWeight(static_cast<int>(s));
        if (finalWeight == kInfinity) continue;
        const float total = distance[s] + finalWeight;
        if (total < bestTotal) {
            bestTotal = total;
            best = static_cast<int>(s);
        }
    }
    if (best < 0) return std::nullopt;

    LabelPath path;
    for (int s = best; back[static_cast<std::size_t>(s)].from >= 0;) {
        // A cyclic machine can leave a cycle of back pointers; no path has more arcs than states.
        if (path.size() >= n) return std::nullopt;
        const Back& b = back[static_cast<std::size_t>(s)];
        path.emplace_back(b.ilabel, b.olabel);
        s = b.from;
    }
    return LabelPath(path.rbegin(), path.rend());
}

}  // namespace textnorm::fst::engine
