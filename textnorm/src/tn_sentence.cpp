#include "tn_sentence.h"

#include "textnorm/text_util.h"
#include "textnorm/tokenizer.h"

#include <algorithm>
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

struct Candidate {
    std::size_t end;  // one past the last token
    TnMatch match;
};

// The span texts of tokens [p, e) for every e up to `last` are prefixes of one
// string, so it is built once per position; ends[e - p - 1] is the byte length
// of the span ending before token e.
struct SpanTexts {
    std::string text;
    std::vector<std::size_t> ends;

    SpanTexts(const std::vector<Pretoken>& tokens, std::size_t p, std::size_t last) {
        for (std::size_t i = p; i < last; ++i) {
            if (i > p) text += tokens[i].separator;
            text += tokens[i].text;
            ends.push_back(text.size());
        }
    }

    std::string_view span(std::size_t p, std::size_t e) const {
        return std::string_view(text).substr(0, ends[e - p - 1]);
    }
};

std::optional<Candidate> longest_changed(const SpanTexts& spans, std::size_t p, std::size_t last,
                                         const TnChain& chain) {
    std::optional<Candidate> kept;
    for (std::size_t e = last; e > p; --e) {
        const std::string_view span = spans.span(p, e);
        std::optional<TnMatch> match = chain(span);
        if (!match) continue;
        if (text::trim(match->text).empty() || match->text == span) continue;
        const bool replace = !kept || (e - p) > (kept->end - p) ||
                             (e == kept->end && match->priority > kept->match.priority);
        if (replace) kept = Candidate{e, std::move(*match)};
    }
    return kept;
}

// Leaves trailing punctuation after a number out of the span when the chain
// says the same without it.
std::size_t give_back_marks(const std::vector<Pretoken>& tokens, const SpanTexts& spans, std::size_t p,
                            std::size_t t, const std::string& kept, const TnChain& chain) {
    while (t - p >= 2) {
        const Pretoken& last = tokens[t - 1];
        const std::string& before = tokens[t - 2].text;
        if (!is_give_back_mark(last) || before.empty() || !is_digit(before.back())) break;
        const std::optional<TnMatch> shorter = chain(spans.span(p, t - 1));
        if (!shorter || shorter->text != kept) break;
        --t;
    }
    return t;
}

}  // namespace

std::string run_tn_sentence(std::string_view text, std::uint64_t max_span_tokens, const TnChain& chain) {
    const std::string_view trimmed = text::trim(text);
    if (trimmed.empty()) return {};
    const std::vector<Pretoken> tokens = tokenize(tn::replace_backtick_quotes(trimmed));
    const std::size_t n = tokens.size();
    // The limit comes from callers: clamped to the token count, p + limit cannot overflow.
    const std::size_t limit =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(max_span_tokens, 1, std::max<std::size_t>(n, 1)));

    std::string out;
    bool after_full_stop = false;
    std::size_t p = 0;
    while (p < n) {
        const std::size_t last = std::min(n, p + limit);
        const SpanTexts spans(tokens, p, last);
        if (std::optional<Candidate> kept = longest_changed(spans, p, last, chain)) {
            const std::size_t t = give_back_marks(tokens, spans, p, kept->end, kept->match.text, chain);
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

}  // namespace textnorm
