/*
 * Builds and combines weighted transducers whose labels are single bytes, with 0 kept for epsilon,
 * so UTF-8 text is handled byte by byte. Small builders make chains, byte classes and tries; the
 * combinators copy their operands and return new machines, so grammar pieces can be reused after a
 * call. Weights are tropical costs: they add along a path and the lowest total wins. OpenFst
 * reports trouble through an error property on the result, which the builders turn into
 * exceptions. A grammar goes through finish last, because joining machines adds epsilon arcs and
 * leaves arcs unsorted, while the engine needs sorted byte labels.
 */
#include "FstBuilders.h"

#include <map>
#include <stdexcept>
#include <utility>

namespace textnorm::grammargen {
namespace {

using ::fst::StdArc;

// The step through unsigned char keeps bytes above 127 positive: 0xC3, the first byte of "é",
// becomes 195, where a signed char would give -61, a negative label.
StdArc::Label label(char c) { return static_cast<StdArc::Label>(static_cast<unsigned char>(c)); }

// One chain that reads all of `in` before it writes `out`: "1" to "un" gives the arcs 1:0, 0:u,
// 0:n. The weight sits on the first arc, so a search meets the cost early. With both strings empty
// there is no arc, and the single state carries the weight as its final weight.
Fst path(std::string_view in, std::string_view out, float weight) {
    Fst fst;
    auto state = fst.AddState();
    fst.SetStart(state);
    bool weighted = false;
    auto step = [&](StdArc::Label i, StdArc::Label o) {
        auto next = fst.AddState();
        float w = weighted ? 0.0f : weight;
        weighted = true;
        fst.AddArc(state, StdArc(i, o, StdArc::Weight(w), next));
        state = next;
    };
    for (char c : in) step(label(c), 0);
    for (char c : out) step(0, label(c));
    fst.SetFinal(state, weighted ? StdArc::Weight::One() : StdArc::Weight(weight));
    return fst;
}

// Passing false reads the stored error bit without computing properties, so the check costs next
// to nothing even on a large machine.
void check(const Fst& fst, const char* what) {
    if (fst.Properties(::fst::kError, false)) throw std::runtime_error(std::string("OpenFst failed in ") + what);
}

}  // namespace

Fst rewrite(std::string_view in, std::string_view out, float weight) { return path(in, out, weight); }
// With an empty string this is a single final state, which accepts just the empty text. The
// functions below use it as the neutral start of a concatenation and as the "nothing" branch of a
// choice.
Fst insert(std::string_view out, float weight) { return path({}, out, weight); }
Fst remove(std::string_view in) { return path(in, {}, 0.0f); }

// Reads one byte of the set, writing it again if `copy` is set and dropping it otherwise.
// Acceptors passed to restrictInput need `copy`, since composition matches on what they write. An
// empty set gives a machine that accepts nothing.
Fst byteClass(const std::vector<unsigned char>& bytes, bool copy, float weight) {
    Fst fst;
    auto start = fst.AddState();
    auto end = fst.AddState();
    fst.SetStart(start);
    fst.SetFinal(end, StdArc::Weight::One());
    for (unsigned char b : bytes) {
        // Label 0 would make an arc that reads nothing, so the class would match without taking a
        // byte.
        if (b == 0) throw std::invalid_argument("byte 0 is epsilon");
        fst.AddArc(start, StdArc(b, copy ? b : 0, StdArc::Weight(weight), end));
    }
    return fst;
}

// Inputs must be distinct, even when two rows agree on the output. One input may begin another:
// with "a" to "x" and "ab" to "y", the node after "a" has both an arc writing x and an arc reading
// b. The weight goes on the final states, so it is paid once per row used.
Fst stringMap(const std::vector<std::pair<std::string, std::string>>& rows, float weight) {
    if (rows.empty()) throw std::runtime_error("a string map needs rows");
    // A trie over the inputs; each leaf then writes its output.
    Fst fst;
    const auto root = fst.AddState();
    fst.SetStart(root);
    // Both tables are indexed by state id and start with the root's entry. Each AddState below
    // must therefore be matched by one new entry in both, or later lookups would hit the wrong
    // node.
    std::vector<std::map<unsigned char, StdArc::StateId>> children(1);
    std::vector<bool> ends(1, false);
    for (const auto& [in, out] : rows) {
        auto state = root;
        for (char c : in) {
            auto& next = children[static_cast<std::size_t>(state)];
            auto found = next.find(static_cast<unsigned char>(c));
            if (found == next.end()) {
                const auto added = fst.AddState();
                children.emplace_back();
                ends.push_back(false);
                fst.AddArc(state, StdArc(label(c), 0, StdArc::Weight::One(), added));
                // Indexed again instead of going through `next`: the emplace_back above may have
                // moved the vector's storage and left that reference dangling.
                children[static_cast<std::size_t>(state)].emplace(static_cast<unsigned char>(c), added);
                state = added;
            } else {
                state = found->second;
            }
        }
        if (ends[static_cast<std::size_t>(state)]) throw std::runtime_error("a string map reads \"" + in + "\" twice");
        // Marked on the trie node before `state` moves on to the output states, so a second row
        // with the same input finds the mark when it arrives here.
        ends[static_cast<std::size_t>(state)] = true;
        for (char c : out) {
            const auto next = fst.AddState();
            // Output states are no trie nodes, but keep the node tables indexed by state.
            children.emplace_back();
            ends.push_back(false);
            fst.AddArc(state, StdArc(0, label(c), StdArc::Weight::One(), next));
            state = next;
        }
        fst.SetFinal(state, StdArc::Weight(weight));
    }
    return compact(fst);
}

Fst compact(const Fst& fst) {
    Fst result = fst;
    ::fst::RmEpsilon(&result);
    // Each (input, output, weight) triple becomes one symbol: determinizing and
    // minimizing that acceptor shares common beginnings and endings of paths and
    // keeps every path, label for label.
    ::fst::EncodeMapper<StdArc> encoder(::fst::kEncodeLabels | ::fst::kEncodeWeights, ::fst::ENCODE);
    ::fst::Encode(&result, &encoder);
    // Deterministic over the encoded triples, not over input bytes: after decoding, a state may
    // still have several arcs that read the same byte but differ in output or weight.
    Fst deterministic;
    ::fst::Determinize(result, &deterministic);
    ::fst::Minimize(&deterministic);
    ::fst::Decode(&deterministic, encoder);
    check(deterministic, "compact");
    return deterministic;
}

// Accepts what `open` followed by `body` accepts, but reads the first byte before writing
// anything. It first collects the ways body can write before reading, then the arcs that read a
// first byte, and builds a new start from these. Where the rearrangement cannot be done, it falls
// back to the plain concatenation.
Fst openAfterFirstByte(const Fst& open, const Fst& body, bool shareByByte) {
    Fst rest = body;
    ::fst::RmEpsilon(&rest);
    const auto start = rest.Start();
    if (start == ::fst::kNoStateId) return concat({&open, &body});
    // What body writes before it reads (a word said ahead of the number, a zero
    // said for a missing whole part) moves behind the first byte as well: written
    // ahead, it would be written at every position of every text, since nothing
    // there says whether the token can start.
    struct Lead {
        // The state reached without reading, the labels written on the way there, and the weight
        // collected so far.
        StdArc::StateId state;
        std::vector<StdArc::Label> written;
        StdArc::Weight weight;
    };
    struct FirstRead {
        std::size_t lead;
        StdArc arc;
    };
    // These limits also end the search when body has a cycle that writes without reading, which
    // would otherwise add leads forever.
    constexpr std::size_t kMaxLeads = 256;
    constexpr std::size_t kMaxLeadLength = 64;
    std::vector<Lead> leads{{start, {}, StdArc::Weight::One()}};
    std::vector<FirstRead> firsts;
    // Walks by index because the loop appends to `leads`, which may move its elements. The list
    // serves as a queue: each lead is expanded once, in the order found.
    for (std::size_t i = 0; i < leads.size(); ++i) {
        // Body reads nothing on some path, or writes without end: keep it as it is.
        if (rest.Final(leads[i].state) != StdArc::Weight::Zero()) return concat({&open, &body});
        for (::fst::ArcIterator<Fst> arcs(rest, leads[i].state); !arcs.Done(); arcs.Next()) {
            const StdArc& arc = arcs.Value();
            if (arc.ilabel != 0) {
                firsts.push_back({i, arc});
                continue;
            }
            // Epsilon arcs are gone from `rest`, so an arc that reads nothing does write a label,
            // and `written` holds no zeros.
            Lead next{arc.nextstate, leads[i].written, ::fst::Times(leads[i].weight, arc.weight)};
            next.written.push_back(arc.olabel);
            if (leads.size() == kMaxLeads || next.written.size() > kMaxLeadLength) return concat({&open, &body});
            leads.push_back(std::move(next));
        }
    }
    // `open` is a chain of output arcs (insert): its labels and its weight.
    std::vector<StdArc::Label> opening;
    StdArc::Weight openWeight = StdArc::Weight::One();
    {
        Fst chain = open;
        ::fst::RmEpsilon(&chain);
        // Follows the first arc of each state, so `open` has to be a single chain without branches
        // or cycles, ending in its final state.
        for (auto s = chain.Start();;) {
            ::fst::ArcIterator<Fst> arcs(chain, s);
            if (arcs.Done()) {
                openWeight = ::fst::Times(openWeight, chain.Final(s));
                break;
            }
            const StdArc& arc = arcs.Value();
            if (arc.ilabel != 0) throw std::invalid_argument("an opening that reads");
            opening.push_back(arc.olabel);
            openWeight = ::fst::Times(openWeight, arc.weight);
            s = arc.nextstate;
        }
    }
    // Each first read becomes: read its byte (with what led to it), write the
    // opening, what was written before the byte and what its arc writes, then go
    // on where it went.
    Fst result = rest;
    // A fresh start state leaves body's own start as it was: if body loops back there, the opening
    // is not said a second time. The copy keeps state ids, so the `nextstate` values collected
    // from `rest` stay valid in `result`.
    const auto newStart = result.AddState();
    if (shareByByte) {
        // First reads of one byte share the byte and the opening, then part:
        // a text walks the opening once per byte, not once per reading.
        std::map<StdArc::Label, std::vector<const FirstRead*>> byByte;
        for (const FirstRead& first : firsts) byByte[first.arc.ilabel].push_back(&first);
        std::vector<FirstRead> alone;
        for (const auto& [byte, reads] : byByte) {
            // With one reading there is nothing to share, so the byte goes to the general loop
            // below, which can put the reading's weight directly on the arc that reads.
            if (reads.size() == 1) {
                alone.push_back(*reads.front());
                continue;
            }
            auto state = result.AddState();
            result.AddArc(newStart, StdArc(byte, 0, StdArc::Weight::One(), state));
            for (std::size_t k = 0; k < opening.size(); ++k) {
                const auto next = result.AddState();
                result.AddArc(state, StdArc(0, opening[k], k == 0 ? openWeight : StdArc::Weight::One(), next));
                state = next;
            }
            // The readings part here, after the common byte and opening. Each writes its own lead
            // and its arc's output, with its own weight on the first of these arcs, then joins
            // body again.
            for (const FirstRead* first : reads) {
                const Lead& lead = leads[first->lead];
                std::vector<StdArc::Label> written = lead.written;
                written.push_back(first->arc.olabel);
                auto from = state;
                for (std::size_t k = 0; k < written.size(); ++k) {
                    const bool last = k + 1 == written.size();
                    const auto next = last ? first->arc.nextstate : result.AddState();
                    const auto weight = k == 0 ? ::fst::Times(lead.weight, first->arc.weight) : StdArc::Weight::One();
                    result.AddArc(from, StdArc(0, written[k], weight, next));
                    from = next;
                }
            }
        }
        // Replaced only after the loop, because the pointers in `byByte` point into the old
        // `firsts`.
        firsts = std::move(alone);
    }
    for (const FirstRead& first : firsts) {
        const Lead& lead = leads[first.lead];
        auto state = result.AddState();
        result.AddArc(newStart, StdArc(first.arc.ilabel, 0, ::fst::Times(lead.weight, first.arc.weight), state));
        // With opening "ab", a lead that wrote "x" and a first arc 1:y, the chain becomes 1:0,
        // 0:a, 0:b, 0:x, 0:y and ends in that arc's next state. If the arc writes nothing, the
        // last label is 0 and the link is a plain epsilon arc.
        std::vector<StdArc::Label> written = opening;
        written.insert(written.end(), lead.written.begin(), lead.written.end());
        written.push_back(first.arc.olabel);
        for (std::size_t k = 0; k < written.size(); ++k) {
            const bool last = k + 1 == written.size();
            const auto next = last ? first.arc.nextstate : result.AddState();
            // The opening's weight on its first arc, as `open` carries it up front.
            result.AddArc(state, StdArc(0, written[k], k == 0 ? openWeight : StdArc::Weight::One(), next));
            state = next;
        }
    }
    result.SetStart(newStart);
    ::fst::Connect(&result);
    check(result, "open after first byte");
    return result;
}

// Starts from the empty text, so an empty list yields a machine that accepts just that.
Fst concat(std::initializer_list<const Fst*> parts) {
    Fst result = insert({});
    for (const Fst* part : parts) ::fst::Concat(&result, *part);
    check(result, "concat");
    return result;
}

// An empty list leaves a machine without states, which accepts nothing; uniteAll throws in that
// case instead.
Fst unite(std::initializer_list<const Fst*> parts) {
    Fst result;
    bool first = true;
    for (const Fst* part : parts) {
        if (first) {
            result = *part;
            first = false;
        } else {
            ::fst::Union(&result, *part);
        }
    }
    check(result, "union");
    return result;
}

Fst plus(const Fst& fst) {
    Fst result = fst;
    ::fst::Closure(&result, ::fst::CLOSURE_PLUS);
    check(result, "closure");
    return result;
}

// Zero rounds are allowed and cost nothing; a weight inside `fst` is paid again on each round.
Fst star(const Fst& fst) {
    Fst result = fst;
    ::fst::Closure(&result, ::fst::CLOSURE_STAR);
    check(result, "closure");
    return result;
}

// Skipping costs zero, so a weight in `fst` counts only where it is used. Both ways stay open; the
// longer match is not preferred by itself.
Fst optional(const Fst& fst) {
    Fst empty = insert({});
    return unite({&fst, &empty});
}

// The required copies come first, then a nested optional tail built from the inside out. For 1 to
// 3 copies of d, the tail grows from nothing to (d)? and then (d(d)?)?, giving d(d(d)?)?. With min
// equal to max the tail stays empty.
Fst repeat(const Fst& fst, int min, int max) {
    if (min < 0 || max < min) throw std::invalid_argument("bad repeat bounds");
    Fst result = insert({});
    for (int i = 0; i < min; ++i) ::fst::Concat(&result, fst);
    Fst tail = insert({});
    // Optional copies nest, so the machine grows linearly with max - min.
    for (int i = min; i < max; ++i) {
        Fst more = fst;
        ::fst::Concat(&more, tail);
        tail = optional(more);
    }
    ::fst::Concat(&result, tail);
    check(result, "repeat");
    return result;
}

// Keeps the inputs and weights and silences the output. Readings that differed only in what they
// wrote remain as parallel paths.
Fst inputOnly(const Fst& fst) {
    Fst result = fst;
    for (::fst::StateIterator<Fst> states(result); !states.Done(); states.Next()) {
        for (::fst::MutableArcIterator<Fst> arcs(&result, states.Value()); !arcs.Done(); arcs.Next()) {
            StdArc arc = arcs.Value();
            arc.olabel = 0;
            arcs.SetValue(arc);
        }
    }
    return result;
}

// Keeps the readings of `fst` whose input the acceptor also accepts; weights of both sides add up.
// The French digitsNumber uses this with plain digit repeats: "1981" stays readable as a number,
// while "1 981" is dropped because of its space. Composition needs sorted labels on the side it
// matches, hence the sorted copies.
Fst restrictInput(const Fst& acceptor, const Fst& fst) {
    Fst left = acceptor;
    ::fst::ArcSort(&left, ::fst::OLabelCompare<StdArc>());
    Fst right = fst;
    ::fst::ArcSort(&right, ::fst::ILabelCompare<StdArc>());
    Fst result;
    ::fst::Compose(left, right, &result);
    check(result, "composition");
    return result;
}

namespace {

// The inputs `fst` reads, as an unweighted deterministic acceptor without epsilons.
Fst inputLanguage(const Fst& fst) {
    // The order matters: projection turns arcs that only write into epsilons, which RmEpsilon can
    // then remove. Weights go before determinization, which always ends on an unweighted acceptor
    // but might not on a weighted one.
    Fst inputs = fst;
    ::fst::Project(&inputs, ::fst::ProjectType::INPUT);
    ::fst::ArcMap(&inputs, ::fst::RmWeightMapper<StdArc>());
    ::fst::RmEpsilon(&inputs);
    Fst deterministic;
    ::fst::Determinize(inputs, &deterministic);
    ::fst::Minimize(&deterministic);
    check(deterministic, "input language");
    return deterministic;
}

}  // namespace

// Keeps the readings of `fst` whose whole input `excluded` does not read; the outputs and weights
// of `excluded` play no part. OpenFst's difference needs its right side unweighted, epsilon-free
// and deterministic, which inputLanguage provides. Reducing the left side too leaves one path per
// input in `allowed`, so the final composition neither multiplies readings nor changes their cost.
Fst restrictInputExcept(const Fst& excluded, const Fst& fst) {
    const Fst inputs = inputLanguage(fst);
    Fst refused = inputLanguage(excluded);
    ::fst::ArcSort(&refused, ::fst::ILabelCompare<StdArc>());
    Fst allowed;
    ::fst::Difference(inputs, refused, &allowed);
    check(allowed, "difference");
    return restrictInput(allowed, fst);
}

// Filters by what `fst` writes, not by what it reads: with `ending` set it keeps outputs whose
// last word is in the list, otherwise all other outputs. An empty word list throws in uniteAll.
Fst restrictLastWord(const Fst& fst, const std::vector<std::string>& words, bool ending) {
    // An acceptor of texts whose last word is one of `words`, as a deterministic
    // machine without epsilons, so that its complement is a difference.
    Fst anyText;
    const auto only = anyText.AddState();
    anyText.SetStart(only);
    anyText.SetFinal(only, StdArc::Weight::One());
    for (int b = 1; b < 256; ++b) anyText.AddArc(only, StdArc(b, b, StdArc::Weight::One(), only));
    Fst space = byteClass({' '}, true);
    // A word must stand at the very start or after a space: with "cent" in the list, "deux cent"
    // matches but "pourcent" does not.
    Fst lead = concat({&anyText, &space});
    Fst maybeLead = optional(lead);
    std::vector<Fst> spelled;
    for (const std::string& word : words) {
        Fst one = insert({});
        for (const char c : word) {
            Fst letter = byteClass({static_cast<unsigned char>(c)}, true);
            one = concat({&one, &letter});
        }
        spelled.push_back(one);
    }
    Fst word = uniteAll(spelled);
    Fst endsIn = concat({&maybeLead, &word});
    ::fst::RmEpsilon(&endsIn);
    Fst lastWord;
    ::fst::Determinize(endsIn, &lastWord);
    ::fst::Minimize(&lastWord);
    Fst acceptor = lastWord;
    // The complement is taken against all byte strings, including the empty one, so an empty
    // output passes when `ending` is false.
    if (!ending) acceptor = Fst(::fst::DifferenceFst<StdArc>(anyText, lastWord));
    check(acceptor, "last word");
    Fst left = fst;
    ::fst::ArcSort(&left, ::fst::OLabelCompare<StdArc>());
    ::fst::ArcSort(&acceptor, ::fst::ILabelCompare<StdArc>());
    Fst result;
    ::fst::Compose(left, acceptor, &result);
    check(result, "composition");
    return result;
}

Fst uniteAll(const std::vector<Fst>& parts) {
    if (parts.empty()) throw std::invalid_argument("union of nothing");
    Fst result = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) ::fst::Union(&result, parts[i]);
    check(result, "union");
    return result;
}

// Changes the grammar in place and throws if it breaks what the engine relies on. Arcs that only
// write survive RmEpsilon, with input label 0, and sort ahead of the arcs that read.
void finish(Fst& fst) {
    ::fst::RmEpsilon(&fst);
    ::fst::Connect(&fst);
    ::fst::ArcSort(&fst, ::fst::ILabelCompare<StdArc>());
    check(fst, "finish");
    // Checked after Connect, which removes states that lie on no complete path, so a grammar that
    // cannot accept any text has lost its start state by now.
    if (fst.Start() == ::fst::kNoStateId) throw std::runtime_error("grammar accepts nothing");
    // The engine reads labels as bytes and composes on sorted input labels.
    for (::fst::StateIterator<Fst> states(fst); !states.Done(); states.Next()) {
        StdArc::Label previous = 0;
        for (::fst::ArcIterator<Fst> arcs(fst, states.Value()); !arcs.Done(); arcs.Next()) {
            const StdArc& arc = arcs.Value();
            if (arc.ilabel < 0 || arc.ilabel > 255 || arc.olabel < 0 || arc.olabel > 255) {
                throw std::runtime_error("a label outside 0..255");
            }
            if (arc.ilabel < previous) throw std::runtime_error("arcs not sorted by input label");
            previous = arc.ilabel;
        }
    }
}

}  // namespace textnorm::grammargen
