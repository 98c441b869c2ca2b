#include "tn_sentence.h"

#include "textnorm/text_util.h"
#include "textnorm/tn_lib.h"
#include "textnorm/tokenizer.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace textnorm {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_give_back_mark(const Pretoken& token) {
    if (token.text.size() != 1 || !token.separator.empty()) return false;
    const char c = token.text[0];
    return c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?';
}

// The tokens joined once: the text of tokens [p, e) is a view of it, as every
// separator is kept between the tokens it joins.
struct Joined {
    std::string text;
    std::vector<std::size_t> starts;
    std::vector<std::size_t> ends;
    tn::SpanTokens tokens;

    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;

    explicit Joined(const std::vector<Pretoken>& pretokens) {
        std::size_t bytes = 0;
        for (const Pretoken& token : pretokens) bytes += token.separator.size() + token.text.size();
        text.reserve(bytes);
        for (std::size_t i = 0; i < pretokens.size(); ++i) {
            if (i > 0) text += pretokens[i].separator;
            starts.push_back(text.size());
            text += pretokens[i].text;
            ends.push_back(text.size());
        }
        // Views into `text` are taken once it no longer grows.
        for (std::size_t i = 0; i < pretokens.size(); ++i) {
            tokens.add(std::string_view(text).substr(starts[i], ends[i] - starts[i]),
                       i > 0 && !pretokens[i].separator.empty());
        }
    }

    std::string_view span(std::size_t p, std::size_t e) const {
        return std::string_view(text).substr(starts[p], ends[e - 1] - starts[p]);
    }
};

// A chain of classes: each class is offered only the spans within its reach.
class ClassChain {
public:
    explicit ClassChain(std::span<const tn::TnClass> classes) : classes_(classes), reach_(classes.size()) {}

    // The furthest end any class may read from `p`; the reach of each is kept
    // for the spans that follow.
    std::size_t reach(const tn::SpanTokens& tokens, std::size_t p, std::size_t last) {
        std::size_t furthest = p;
        for (std::size_t c = 0; c < classes_.size(); ++c) {
            const tn::ClassReach class_reach = classes_[c].reach;
            reach_[c] = class_reach ? std::min(class_reach(tokens, p, last), last) : last;
            furthest = std::max(furthest, reach_[c]);
        }
        return furthest;
    }

    // The first class, in chain order, that reads the span [p, end).
    std::optional<TnMatch> operator()(std::string_view span, std::size_t end) const {
        for (std::size_t c = 0; c < classes_.size(); ++c) {
            if (reach_[c] < end) continue;
            if (std::optional<std::string> spoken = classes_[c].parse(span)) {
                return TnMatch{std::move(*spoken), classes_[c].priority};
            }
        }
        return std::nullopt;
    }

private:
    std::span<const tn::TnClass> classes_;
    std::vector<std::size_t> reach_;
};

// A chain of one span, offered every span.
class OpaqueChain {
public:
    explicit OpaqueChain(const TnChain& chain) : chain_(chain) {}
    std::size_t reach(const tn::SpanTokens&, std::size_t, std::size_t last) const { return last; }
    std::optional<TnMatch> operator()(std::string_view span, std::size_t) const { return chain_(span); }

private:
    const TnChain& chain_;
};

struct Candidate {
    std::size_t end;  // one past the last token
    TnMatch match;
};

// Ends are tried from the longest span down, so the first span the chain
// changes is the longest, and no shorter one can displace it.
template <class Chain>
std::optional<Candidate> longest_changed(const Joined& joined, std::size_t p, std::size_t last, Chain& chain) {
    for (std::size_t e = chain.reach(joined.tokens, p, last); e > p; --e) {
        const std::string_view span = joined.span(p, e);
        std::optional<TnMatch> match = chain(span, e);
        if (!match) continue;
        if (text::trim(match->text).empty() || match->text == span) continue;
        return Candidate{e, std::move(*match)};
    }
    return std::nullopt;
}

// Leaves trailing punctuation after a number out of the span when the chain
// says the same without it. The span shrinks, so every class that could read
// the longer one is still offered it.
template <class Chain>
std::size_t give_back_marks(const std::vector<Pretoken>& tokens, const Joined& joined, std::size_t p,
                            std::size_t t, const std::string& kept, const Chain& chain) {
    while (t - p >= 2) {
        const Pretoken& last = tokens[t - 1];
        const std::string& before = tokens[t - 2].text;
        if (!is_give_back_mark(last) || before.empty() || !is_digit(before.back())) break;
        const std::optional<TnMatch> shorter = chain(joined.span(p, t - 1), t - 1);
        if (!shorter || shorter->text != kept) break;
        --t;
    }
    return t;
}

template <class Chain>
std::string sentence_loop(std::string_view text, std::uint64_t max_span_tokens, Chain& chain) {
    const std::string_view trimmed = text::trim(text);
    if (trimmed.empty()) return {};
    const std::vector<Pretoken> tokens = tokenize(tn::replace_backtick_quotes(trimmed));
    const Joined joined(tokens);
    const std::size_t n = tokens.size();
    // The limit comes from callers: clamped to the token count, p + limit cannot overflow.
    const std::size_t limit =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(max_span_tokens, 1, std::max<std::size_t>(n, 1)));

    std::string out;
    out.reserve(joined.text.size() + joined.text.size() / 2);
    bool after_full_stop = false;
    std::size_t p = 0;
    while (p < n) {
        const std::size_t last = std::min(n, p + limit);
        if (std::optional<Candidate> kept = longest_changed(joined, p, last, chain)) {
            const std::size_t t = give_back_marks(tokens, joined, p, kept->end, kept->match.text, chain);
            out += tokens[p].separator;
            out += kept->match.text;
            after_full_stop = kept->match.text.ends_with('.');
            p = t;
            continue;
        }
        const Pretoken& token = tokens[p];
        const bool lone_stop = token.text == "." && token.separator.empty();
        const bool stop_follows = p + 1 < n && tokens[p + 1].separator.empty() && tokens[p + 1].text == ".";
        if (!(after_full_stop && lone_stop && !stop_follows)) {
            out += token.separator;
            out += token.text;
        }
        after_full_stop = false;
        ++p;
    }
    return out;
}

}  // namespace

std::string run_tn_sentence(std::string_view text, std::uint64_t max_span_tokens,
                            std::span<const tn::TnClass> chain) {
    ClassChain classes(chain);
    return sentence_loop(text, max_span_tokens, classes);
}

std::string run_tn_sentence(std::string_view text, std::uint64_t max_span_tokens, const TnChain& chain) {
    OpaqueChain opaque(chain);
    return sentence_loop(text, max_span_tokens, opaque);
}

}  // namespace textnorm
