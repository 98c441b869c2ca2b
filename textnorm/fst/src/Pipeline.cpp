// The plain and aligned pipelines over one language's grammars.

#include <algorithm>
#include <array>
#include <utility>

#include "Driver.h"
#include "Engine.h"
#include "TokenParser.h"
#include "textnorm/text_util.h"

namespace textnorm::fst::driver {
namespace {

// A token that the verbalizer accepts in no serialization becomes an empty string instead of being
// skipped, which keeps the list of spoken forms in step with the list of plain flags.
std::string spokenOrEmpty(const Grammar& verbalizer, const Field& token) {
    auto spoken = verbalize_token(verbalizer, token);
    return spoken ? std::move(*spoken) : std::string();
}

// Maps the key of a token's deciding field to its kind. `SpanKind::word` in this table is a signal
// to `class_of` to look at the input text, not a final answer.
constexpr std::array<std::pair<std::string_view, SpanKind>, 15> kClassKeys{{
    {"cardinal", SpanKind::cardinal},
    {"ordinal", SpanKind::ordinal},
    {"decimal", SpanKind::decimal},
    {"fraction", SpanKind::fraction},
    {"time", SpanKind::time},
    {"measure", SpanKind::measure},
    {"percent", SpanKind::percent},
    {"date", SpanKind::date},
    {"telephone", SpanKind::telephone},
    {"money", SpanKind::money},
    {"electronic", SpanKind::electronic},
    {"verbatim", SpanKind::verbatim},
    {"letters", SpanKind::letters},
    {"abbreviation", SpanKind::abbreviation},
    {"name", SpanKind::word},  // word or punctuation, decided by the input text
}};

// UTF-8 bytes after the first of a character lie in 0x80 to 0xBF.
bool isContinuationByte(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

// Decodes first, so that a multi-byte letter is judged as one character; empty text gives false.
bool has_word_char(std::string_view text) {
    const std::u32string chars = text::to_utf32(text);
    return std::any_of(chars.begin(), chars.end(), text::is_word_char);
}

// The first field other than `preserve_order` decides, and later fields are not looked at: a group
// holding `preserve_order` and then `date` is a date. An unlisted key becomes `other` and carries
// that key. A value that is no group, or a group without a deciding field, falls back to word or
// punctuation.
SpanClass class_of(const Field& token, std::string_view input) {
    auto wordOrPunctuation = [&] {
        // Empty input counts as a word; `is_plain_token` depends on this.
        return SpanClass{input.empty() || has_word_char(input) ? SpanKind::word : SpanKind::punctuation, {}};
    };
    const auto* group = std::get_if<Val::Group>(&token.val.value);
    if (!group) return wordOrPunctuation();
    for (const auto& field : group->fields) {
        if (field.key == kPreserveOrder) continue;
        for (const auto& [key, kind] : kClassKeys) {
            if (field.key == key) return kind == SpanKind::word ? wordOrPunctuation() : SpanClass{kind, {}};
        }
        return SpanClass{SpanKind::other, field.key};
    }
    return wordOrPunctuation();
}

// With no input text given, punctuation tokens come out as words too, so plain covers both.
bool is_plain_token(const Field& token) { return class_of(token, {}).kind == SpanKind::word; }

std::string normalize(const Grammar& classifier, const Grammar& verbalizer, const Grammar* post,
                      std::string_view input, std::string_view separator) {
    // The aligned run also tells which input bytes each class read; its text is the same.
    if (auto aligned = normalize_aligned(classifier, verbalizer, post, input, separator)) return std::move(aligned->text);
    // Reached only when the aligned run gave no result. No input ranges are known on this path,
    // hence the empty list passed to `finish_text`.
    auto tokenText = engine::apply(classifier, input);
    if (!tokenText) return std::string(input);
    TokenParser parser(*tokenText);
    std::vector<std::string> spoken;
    std::vector<bool> plain;
    for (const auto& token : parser.parse_fields()) {
        spoken.push_back(spokenOrEmpty(verbalizer, token));
        plain.push_back(is_plain_token(token));
    }
    return finish_text(spoken, plain, {}, post, input, separator);
}

// Each token's end in the classified text is mapped back to an input byte, and a token owns the
// input from the previous token's end up to there. If the map puts two ends of "a 5" at 1 and 3,
// the second token reads " 5", trimmed to a span from 2 to 3.
std::optional<AlignedResult> normalize_aligned(const Grammar& classifier, const Grammar& verbalizer,
                                               const Grammar* post, std::string_view input,
                                               std::string_view separator) {
    auto classified = engine::apply_aligned(classifier, input);
    if (!classified) return std::nullopt;
    TokenParser parser(classified->text);
    std::vector<std::size_t> ends;
    auto tokens = parser.parse_fields_with_ends(ends);

    const auto& map = classified->byte_map;
    AlignedResult result;
    std::vector<std::string> spoken;
    std::vector<bool> plain;
    std::vector<ByteRange> classInput;
    std::size_t previousEnd = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        // An end beyond the map stands for the end of the input, and mapped values are capped at
        // the input's length.
        std::size_t rawEnd = ends[k] < map.size() ? std::min(map[ends[k]], input.size()) : input.size();
        // Moves back to the first byte of a character so that no span splits one: in "é5" an end
        // at byte 1 becomes 0.
        while (rawEnd > 0 && rawEnd < input.size() && isContinuationByte(static_cast<unsigned char>(input[rawEnd]))) {
            --rawEnd;
        }
        // Should the map step backwards, this yields an empty range instead of an unsigned
        // underflow in the length below.
        std::size_t start = std::min(previousEnd, rawEnd);
        std::string_view raw = input.substr(start, rawEnd - start);
        std::string_view trimmed = text::trim(raw);
        // Input that is all whitespace leaves an empty span where that whitespace ends.
        std::size_t spanStart = trimmed.empty() ? rawEnd : start + static_cast<std::size_t>(trimmed.data() - raw.data());

        std::string spokenForm = spokenOrEmpty(verbalizer, tokens[k]);
        // Must be computed before `spokenForm` is moved away on the next line.
        std::string output = squeeze_spaces(spokenForm);
        spoken.push_back(std::move(spokenForm));
        plain.push_back(is_plain_token(tokens[k]));
        // Records the untrimmed range, leading whitespace included, for non-plain tokens that read
        // some input.
        if (!plain.back() && rawEnd > start) classInput.emplace_back(start, rawEnd);
        // A token with neither input nor output gets no span, though its entries in `spoken` and
        // `plain` remain.
        if (!trimmed.empty() || !output.empty()) {
            AlignedSpan span;
            span.input = std::string(trimmed);
            span.output = std::move(output);
            span.span_class = class_of(tokens[k], trimmed);
            span.start = spanStart;
            span.end = spanStart + trimmed.size();
            result.spans.push_back(std::move(span));
        }
        previousEnd = rawEnd;
    }
    result.text = finish_text(spoken, plain, classInput, post, input, separator);
    return result;
}

}  // namespace textnorm::fst::driver
