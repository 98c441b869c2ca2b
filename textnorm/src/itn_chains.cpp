#include "textnorm/itn_chains.h"

#include "textnorm/custom_rules.h"
#include "textnorm/text_util.h"

#include <array>

namespace textnorm {

namespace {

constexpr std::array<std::string_view, 13> kSmallNumberWords = {
    "zero", "one", "two", "three", "four", "five", "six",
    "seven", "eight", "nine", "ten", "eleven", "twelve"};

bool is_ascii_punctuation(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

bool is_small_number_word(std::string_view span) {
    std::string_view word = text::trim(span);
    while (!word.empty() && is_ascii_punctuation(word.back())) word.remove_suffix(1);
    for (const auto small : kSmallNumberWords) {
        if (text::equals_ignore_ascii_case(word, small)) return true;
    }
    return false;
}

bool is_lone_second(std::string_view span) {
    return text::equals_ignore_ascii_case(text::trim(span), "second");
}

ItnChains make_builtin() {
    ItnChains chains;
    chains.en_span.push_back({EnClass::custom_rule, priority::custom_rule,
                              [](std::string_view span, const NormalizeOptions&) {
                                  return custom_rules::parse(span);
                              }});
    chains.en_expression.push_back({EnClass::custom_rule, custom_rules::parse});
    chains.en_expression_aviation.push_back({EnClass::custom_rule, custom_rules::parse});
    chains.de.emplace_back(custom_rules::parse);
    chains.es.emplace_back(custom_rules::parse);
    chains.fr.emplace_back(custom_rules::parse);
    return chains;
}

}  // namespace

const ItnChains& ItnChains::builtin() {
    static const ItnChains chains = make_builtin();
    return chains;
}

std::optional<SpanConversion> itn_convert_en(std::string_view span, const NormalizeOptions& options,
                                             const ItnChains& chains) {
    const std::size_t words = text::count_words(span);
    if (words == 0) return std::nullopt;
    const bool small_number =
        options.small_numbers_as_words && words == 1 && is_small_number_word(span);
    const bool skip_ordinal = options.lone_second_as_word && words == 1 && is_lone_second(span);

    for (const auto& step : chains.en_span) {
        switch (step.cls) {
            case EnClass::aviation_cardinal:
                if (!options.aviation_numbers || small_number) continue;
                break;
            case EnClass::ordinal:
                if (skip_ordinal) continue;
                break;
            case EnClass::cardinal:
                if (options.aviation_numbers || small_number) continue;
                break;
            default:
                break;
        }
        if (auto written = step.convert(span, options)) {
            return SpanConversion{std::move(*written), step.priority};
        }
    }
    return std::nullopt;
}

std::string itn_expression_en(std::string_view input, bool lone_second_as_word,
                              const ItnChains& chains) {
    const std::string_view trimmed = text::trim(input);
    const bool skip_ordinal = lone_second_as_word && is_lone_second(trimmed);
    for (const auto& step : chains.en_expression) {
        if (step.cls == EnClass::ordinal && skip_ordinal) continue;
        if (auto written = step.convert(trimmed)) return std::move(*written);
    }
    return std::string(trimmed);
}

std::string itn_sentence_en(std::string_view text, std::uint64_t max_span_tokens,
                            const NormalizeOptions& options, const ItnChains& chains) {
    const SpanConverter convert = [&](std::string_view span) {
        return itn_convert_en(span, options, chains);
    };
    return run_sentence_loop(text, max_span_tokens, convert, SentenceRules{.date_boundary_check = true});
}

std::optional<std::string> run_chain(const std::vector<Converter>& chain, std::string_view span) {
    for (const auto& convert : chain) {
        if (auto written = convert(span)) return written;
    }
    return std::nullopt;
}

std::string run_passes(const std::vector<TextPass>& passes, std::string_view input) {
    std::string current(input);
    for (const auto& pass : passes) current = pass(current);
    return current;
}

std::optional<SplitPunctuation> split_trailing_punctuation(std::string_view input) {
    static constexpr std::array<std::string_view, 7> kMarks = {"!", "?", ".", ",", ";", ":",
                                                               "\xE2\x80\xA6"};
    const std::string_view trimmed = text::trim(input);
    for (const auto mark : kMarks) {
        if (!trimmed.ends_with(mark)) continue;
        const std::string_view remainder = text::trim(trimmed.substr(0, trimmed.size() - mark.size()));
        if (!remainder.empty()) return SplitPunctuation{remainder, mark};
    }
    return std::nullopt;
}

}  // namespace textnorm
