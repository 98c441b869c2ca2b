/*
 * Finds the best path of a text through a grammar and turns the labels on it into text. best_path
 * picks the route: grammars with fastComposition are composed directly, while the others, and
 * texts holding a zero byte, go through the library; both routes end in searchBestPath. apply and
 * apply_aligned then read the output labels in path order. Nothing is kept between calls, except
 * that a grammar's library machine, once built, stays with the grammar.
 */
#include "Engine.h"

#include "BestPathSearch.h"
#include "GrammarImpl.h"
#include "LinearCompose.h"
#include "textnorm/text_util.h"

namespace textnorm::fst::engine {
namespace {

using ::fst::StdArc;
using ::fst::StdVectorFst;
using StateId = StdArc::StateId;

// Builds a chain with one state more than there are bytes: "ab" gives 0 to 1 on label 97 and 1 to
// 2 on 98, with 2 final. An empty text gives one state that is both start and final.
StdVectorFst acceptorOf(std::string_view bytes) {
    StdVectorFst acceptor;
    acceptor.ReserveStates(static_cast<StateId>(bytes.size() + 1));
    StateId state = acceptor.AddState();
    acceptor.SetStart(state);
    for (char c : bytes) {
        // A zero byte becomes an epsilon arc; texts from the flat interface hold none.
        auto label = static_cast<StdArc::Label>(static_cast<unsigned char>(c));
        StateId next = acceptor.AddState();
        acceptor.AddArc(state, StdArc(label, label, StdArc::Weight::One(), next));
        state = next;
    }
    acceptor.SetFinal(state, StdArc::Weight::One());
    return acceptor;
}

bool failed(const StdVectorFst& fst) { return fst.Properties(::fst::kError, false) != 0; }

// The composed machine as the search sees it.
class ComposedGraph {
public:
    explicit ComposedGraph(const StdVectorFst& fst) : fst_(fst) {}
    std::size_t numStates() const { return static_cast<std::size_t>(fst_.NumStates()); }
    int start() const { return fst_.Start(); }
    // +infinity for a state that is not final, as in Impl::finals.
    float finalWeight(int s) const { return fst_.Final(s).Value(); }
    template <class F>
    void forEachArc(int s, F f) const {
        for (::fst::ArcIterator<StdVectorFst> it(fst_, s); !it.Done(); it.Next()) {
            const StdArc& arc = it.Value();
            f(arc.ilabel, arc.olabel, arc.weight.Value(), arc.nextstate);
        }
    }

private:
    const StdVectorFst& fst_;
};

}  // namespace

std::optional<LabelPath> best_path(const Grammar& grammar, std::string_view bytes) {
    if (bytes.size() > kMaxTextBytes) return std::nullopt;
    if (!grammar.impl().fastComposition) return best_path_by_library(grammar, bytes);
    if (grammar.impl().start < 0) return std::nullopt;

    // Left untrimmed: a state that reaches no final state leads only to others
    // like it, so it changes neither the processing order among the states that
    // do nor which final state wins. A zero byte would be an epsilon arc of the
    // text's acceptor.
    if (bytes.find('\0') == std::string_view::npos) {
        return searchBestPath(LinearComposition(grammar, bytes));
    }
    return best_path_by_library(grammar, bytes);
}

bool composes_directly(const Grammar& grammar) { return grammar.impl().fastComposition; }

std::optional<LabelPath> best_path_by_library(const Grammar& grammar, std::string_view bytes) {
    if (bytes.size() > kMaxTextBytes) return std::nullopt;
    // For a grammar with fastComposition the first call builds the library's machine here; later
    // calls reuse it.
    const auto& model = grammar.impl().library();
    if (failed(model) || model.Start() == ::fst::kNoStateId) return std::nullopt;

    StdVectorFst acceptor = acceptorOf(bytes);
    StdVectorFst composed;
    ::fst::ComposeOptions options;
    options.connect = true;  // trim to states on some start-to-final path
    ::fst::Compose(acceptor, model, &composed, options);
    // No state left after trimming means the grammar does not accept this text.
    if (failed(composed) || composed.NumStates() == 0 || composed.Start() == ::fst::kNoStateId) return std::nullopt;

    ::fst::RmEpsilon(&composed);
    if (failed(composed) || composed.Start() == ::fst::kNoStateId) return std::nullopt;

    return searchBestPath(ComposedGraph(composed));
}

std::optional<std::string> apply(const Grammar& grammar, std::string_view text) {
    auto path = best_path(grammar, text);
    if (!path) return std::nullopt;
    std::string bytes;
    for (auto [ilabel, olabel] : *path) {
        if (olabel != 0) bytes.push_back(static_cast<char>(olabel & 0xFF));
    }
    if (bytes.empty()) return std::nullopt;
    // Decoded only once all bytes are gathered, since a character of several bytes spans several
    // output labels.
    return text::decode_lossy(bytes);
}

std::optional<AlignedOutput> apply_aligned(const Grammar& grammar, std::string_view text) {
    auto path = best_path(grammar, text);
    if (!path) return std::nullopt;
    std::size_t outputs = 0;
    for (auto [ilabel, olabel] : *path) outputs += olabel != 0 ? 1 : 0;
    AlignedOutput result;
    result.byte_map.assign(outputs + 1, 0);
    std::size_t consumed = 0;
    for (auto [ilabel, olabel] : *path) {
        if (olabel != 0) result.text.push_back(static_cast<char>(olabel & 0xFF));
        if (ilabel != 0) ++consumed;
        // Written after every arc, so the last write for an output length wins. Arcs a:x,
        // b:nothing, c:y set entry 1 to 1, then to 2, then entry 2 to 3, giving {0, 2, 3}.
        result.byte_map[result.text.size()] = consumed;
    }
    // Invalid output is refused, not repaired: a replacement character would shift the bytes that
    // byte_map counts.
    if (result.text.empty() || !text::is_valid_utf8(result.text)) return std::nullopt;
    return result;
}

}  // namespace textnorm::fst::engine

