#include "FstBuilders.h"

#include <stdexcept>

namespace textnorm::grammargen {
namespace {

using ::fst::StdArc;

StdArc::Label label(char c) { return static_cast<StdArc::Label>(static_cast<unsigned char>(c)); }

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

void check(const Fst& fst, const char* what) {
    if (fst.Properties(::fst::kError, false)) throw std::runtime_error(std::string("OpenFst failed in ") + what);
}

}  // namespace

Fst rewrite(std::string_view in, std::string_view out, float weight) { return path(in, out, weight); }
Fst insert(std::string_view out, float weight) { return path({}, out, weight); }
Fst remove(std::string_view in) { return path(in, {}, 0.0f); }

Fst byteClass(const std::vector<unsigned char>& bytes, bool copy, float weight) {
    Fst fst;
    auto start = fst.AddState();
    auto end = fst.AddState();
    fst.SetStart(start);
    fst.SetFinal(end, StdArc::Weight::One());
    for (unsigned char b : bytes) {
        if (b == 0) throw std::invalid_argument("byte 0 is epsilon");
        fst.AddArc(start, StdArc(b, copy ? b : 0, StdArc::Weight(weight), end));
    }
    return fst;
}

Fst concat(std::initializer_list<const Fst*> parts) {
    Fst result = insert({});
    for (const Fst* part : parts) ::fst::Concat(&result, *part);
    check(result, "concat");
    return result;
}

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

Fst star(const Fst& fst) {
    Fst result = fst;
    ::fst::Closure(&result, ::fst::CLOSURE_STAR);
    check(result, "closure");
    return result;
}

Fst optional(const Fst& fst) {
    Fst empty = insert({});
    return unite({&fst, &empty});
}

void finish(Fst& fst) {
    ::fst::RmEpsilon(&fst);
    ::fst::Connect(&fst);
    ::fst::ArcSort(&fst, ::fst::ILabelCompare<StdArc>());
    check(fst, "finish");
    if (fst.Start() == ::fst::kNoStateId) throw std::runtime_error("grammar accepts nothing");
}

}  // namespace textnorm::grammargen
