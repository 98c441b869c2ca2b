// The flat C interface: thin adapters that check and borrow their arguments,
// call one library entry and hand back malloc'ed results. Nothing thrown
// inside crosses this boundary; it becomes the function's failure value.

#include "textnorm/ruvo.h"

#include "textnorm/custom_rules.h"
#include "textnorm/fst/Normalize.h"
#include "textnorm/lib.h"
#include "textnorm/tn_lib.h"
#include "textnorm/text_util.h"
#include "textnorm/tn/en/unit_rates.h"
#include "textnorm/tn/zh/listed_places.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

using textnorm::NormalizeOptions;

constexpr char kVersion[] = "0.3.4";

// The bytes before the first NUL, when the pointer is set and they are UTF-8.
std::optional<std::string_view> borrow(const char* s) {
    // The view points into the caller's buffer and copies nothing, so it is valid only while the C
    // call runs. An empty string is a valid argument and differs from NULL.
    if (s == nullptr) return std::nullopt;
    const std::string_view view(s);
    if (!textnorm::text::is_valid_utf8(view)) return std::nullopt;
    return view;
}

// A malloc'ed NUL-terminated copy; NULL when the text holds a NUL or memory is short.
char* to_c_string(std::string_view text) {
    // A C caller would see the text end at the first NUL, so such a result is refused rather than
    // cut short without notice.
    if (text.find('\0') != std::string_view::npos) return nullptr;
    // The memory must come from malloc because ruvo_free_string and free_items release it with
    // free. The extra byte holds the terminator, so an empty text still gives a real one-byte
    // allocation and not NULL.
    auto* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

// Both arguments borrowed, or nothing when either is unset or not UTF-8.
std::optional<std::pair<std::string_view, std::string_view>> borrow_both(const char* a, const char* b) {
    const auto x = borrow(a);
    if (!x) return std::nullopt;
    const auto y = borrow(b);
    if (!y) return std::nullopt;
    return std::pair{*x, *y};
}

// Common frame for the entries that take only a text. NULL covers an unset or non-UTF-8 argument,
// an exception, a result holding a NUL and a failed allocation; the caller cannot tell these
// apart. The catch must stay complete, because an exception escaping a noexcept function ends the
// program.
template <class Call>
char* adapt1(const char* text, Call&& call) noexcept {
    try {
        const auto t = borrow(text);
        if (!t) return nullptr;
        return to_c_string(call(*t));
    } catch (...) {
        return nullptr;
    }
}

// Grammar entries may have no result; that is NULL as well.
template <class Call>
char* adapt2(const char* text, const char* lang, Call&& call) noexcept {
    try {
        const auto args = borrow_both(text, lang);
        if (!args) return nullptr;
        const auto result = call(args->first, args->second);
        // The branch is chosen at compile time, since a plain string cannot be dereferenced like
        // an optional. The const is removed first because result is declared const and the types
        // would otherwise never match.
        if constexpr (std::is_same_v<std::remove_const_t<decltype(result)>, std::optional<std::string>>) {
            return result ? to_c_string(*result) : nullptr;
        } else {
            return to_c_string(result);
        }
    } catch (...) {
        return nullptr;
    }
}

// Zero is the C interface's way to say "no limit given", as a plain integer cannot be unset. It
// becomes an empty option, for which the library picks its default; 12 stays 12.
std::optional<std::uint64_t> span_option(std::uint32_t max_span_tokens) {
    if (max_span_tokens == 0) return std::nullopt;
    return max_span_tokens;
}

// Also used on a partly built array. That works as long as unfilled string fields are null,
// because free ignores a null pointer; the array must therefore start out zeroed.
void free_items(RuvoTnAlignmentItem* items, std::size_t count) {
    if (items == nullptr) return;
    for (std::size_t i = 0; i < count; ++i) {
        std::free(items[i].input);
        std::free(items[i].output);
        std::free(items[i].class_name);
    }
    std::free(items);
}

// Chinese places after 第 in a list or range, and English ranges and
// numbers per a unit, are words first, as on the rule path. Each step looks
// only for its mark (第, "/") in its own language.
std::string grammar_input(std::string_view text, std::string_view lang) {
    // The code must be exactly "zh", "en" or empty, where empty counts as English. Every other
    // code, such as "en-US", gets an unchanged copy. An owned string is returned in all cases
    // because the rewritten text has no buffer of its own to borrow from.
    if (lang == "zh") return textnorm::tn::zh::speak_listed_places(text);
    if (lang.empty() || lang == "en") return textnorm::tn::en::speak_unit_rates(text);
    return std::string(text);
}

}  // namespace

extern "C" {

char* ruvo_normalize(const char* text) {
    return adapt1(text, [](std::string_view t) { return textnorm::normalize(t); });
}

char* ruvo_normalize_with_options(const char* text, int32_t aviation_numbers,
                                  int32_t lone_second_as_word) {
    return adapt1(text, [&](std::string_view t) {
        NormalizeOptions options;
        // C has no bool in this interface, so any nonzero value, negative ones included, switches
        // an option on.
        options.aviation_numbers = aviation_numbers != 0;
        options.lone_second_as_word = lone_second_as_word != 0;
        return textnorm::normalize_with_options(t, options);
    });
}

char* ruvo_normalize_sentence(const char* text) {
    return adapt1(text, [](std::string_view t) { return textnorm::normalize_sentence(t); });
}

char* ruvo_normalize_sentence_with_options(const char* text, int32_t aviation_numbers,
                                           uint32_t max_span_tokens, int32_t lone_second_as_word) {
    return adapt1(text, [&](std::string_view t) {
        NormalizeOptions options;
        // Zero selects the default limit here, the same outcome as leaving the option unset,
        // because limit_or_default would fill in the same constant.
        options.max_span_tokens = max_span_tokens == 0 ? textnorm::kDefaultMaxSpanTokens : max_span_tokens;
        options.aviation_numbers = aviation_numbers != 0;
        options.lone_second_as_word = lone_second_as_word != 0;
        return textnorm::normalize_sentence_with_options(t, options);
    });
}

char* ruvo_normalize_sentence_lang(const char* text, const char* lang) {
    return adapt2(text, lang, [](std::string_view t, std::string_view l) {
        return textnorm::normalize_sentence_lang(t, l);
    });
}

// The library decides which options matter for the language. The three flags act only on the
// English path, and the span limit does nothing for Hindi, Japanese or Chinese.
char* ruvo_normalize_sentence_lang_with_options(const char* text, const char* lang,
                                                int32_t aviation_numbers, uint32_t max_span_tokens,
                                                int32_t lone_second_as_word,
                                                int32_t small_numbers_as_words) {
    return adapt2(text, lang, [&](std::string_view t, std::string_view l) {
        NormalizeOptions options;
        options.max_span_tokens = span_option(max_span_tokens);
        options.aviation_numbers = aviation_numbers != 0;
        options.lone_second_as_word = lone_second_as_word != 0;
        options.small_numbers_as_words = small_numbers_as_words != 0;
        return textnorm::normalize_sentence_lang_with_options(t, l, options);
    });
}

// Returns nothing, so a caller is not told when an argument is unset or not UTF-8 and the rule is
// left out. Comparing ruvo_rule_count before and after is one way to notice a missing new rule.
void ruvo_add_rule(const char* spoken, const char* written) {
    try {
        const auto args = borrow_both(spoken, written);
        if (!args) return;
        textnorm::custom_rules::add_rule(args->first, args->second);
    } catch (...) {
        // No rule is added.
    }
}

// 1 means that the rule list reported a removal. 0 stands for every other outcome, including a bad
// argument or an exception.
int32_t ruvo_remove_rule(const char* spoken) {
    try {
        const auto s = borrow(spoken);
        if (!s) return 0;
        return textnorm::custom_rules::remove_rule(*s) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void ruvo_clear_rules(void) {
    try {
        textnorm::custom_rules::clear_rules();
    } catch (...) {
        // Clearing does not allocate; nothing to report.
    }
}

uint32_t ruvo_rule_count(void) {
    try {
        const std::size_t count = textnorm::custom_rules::rule_count();
        // A count too large for 32 bits is held at the maximum. A bare cast would wrap instead,
        // turning 4294967296 into 0 and making a full list look empty.
        const std::size_t cap = std::numeric_limits<uint32_t>::max();
        return static_cast<uint32_t>(count < cap ? count : cap);
    } catch (...) {
        return 0;
    }
}

// Takes the strings returned by the char* entries; NULL is accepted and does nothing. The strings
// inside an alignment belong to ruvo_tn_alignment_free and must not be passed here, or they would
// be freed twice.
void ruvo_free_string(char* s) {
    std::free(s);
}

// Points to static storage that lasts as long as the library is loaded. It must not be given to
// ruvo_free_string, since it was never allocated.
const char* ruvo_version(void) {
    return kVersion;
}

char* ruvo_tn_normalize(const char* text) {
    return adapt1(text, [](std::string_view t) { return textnorm::tn_normalize(t); });
}

char* ruvo_tn_normalize_lang(const char* text, const char* lang) {
    return adapt2(text, lang, [](std::string_view t, std::string_view l) {
        return textnorm::tn_normalize_lang(t, l);
    });
}

char* ruvo_tn_normalize_sentence(const char* text) {
    return adapt1(text, [](std::string_view t) { return textnorm::tn_normalize_sentence(t); });
}

char* ruvo_tn_normalize_sentence_lang(const char* text, const char* lang) {
    return adapt2(text, lang, [](std::string_view t, std::string_view l) {
        return textnorm::tn_normalize_sentence_lang(t, l);
    });
}

char* ruvo_tn_normalize_sentence_with_max_span(const char* text, uint32_t max_span_tokens) {
    return adapt1(text, [&](std::string_view t) {
        // The limit is handed on as given, zero included; unlike the entries with options, nothing
        // here replaces zero with a default.
        return textnorm::tn_normalize_sentence_with_max_span(t, max_span_tokens);
    });
}

char* ruvo_tn_normalize_sentence_with_max_span_lang(const char* text, const char* lang,
                                                    uint32_t max_span_tokens) {
    return adapt2(text, lang, [&](std::string_view t, std::string_view l) {
        return textnorm::tn_normalize_sentence_with_max_span_lang(t, l, max_span_tokens);
    });
}

char* ruvo_tn_normalize_sentence_lang_with_options(const char* text, const char* lang,
                                                   uint32_t max_span_tokens,
                                                   int32_t spell_roman_enumerators) {
    return adapt2(text, lang, [&](std::string_view t, std::string_view l) {
        NormalizeOptions options;
        // Only the limit and the enumerator flag can be set through this entry; the remaining
        // options keep their defaults.
        options.max_span_tokens = span_option(max_span_tokens);
        options.spell_roman_enumerators = spell_roman_enumerators != 0;
        return textnorm::tn_normalize_sentence_lang_with_options(t, l, options);
    });
}

char* ruvo_tn_fst(const char* text, const char* lang) {
    return adapt2(text, lang, [](std::string_view t, std::string_view l) {
        // The string from grammar_input is a temporary that lives until this whole return
        // expression has been evaluated, so it may be passed on as a view. When the grammar has no
        // result, adapt2 turns that into NULL.
        return textnorm::fst::normalize_lang_with_options(grammar_input(t, l), l, textnorm::fst::GrammarOptions{});
    });
}

char* ruvo_tn_fst_with_options(const char* text, const char* lang, int32_t spell_roman_enumerators) {
    return adapt2(text, lang, [&](std::string_view t, std::string_view l) {
        textnorm::fst::GrammarOptions options;
        options.spell_roman_enumerators = spell_roman_enumerators != 0;
        return textnorm::fst::normalize_lang_with_options(grammar_input(t, l), l, options);
    });
}

// Builds the aligned result completely or returns NULL with everything released. It does not use
// adapt2, because it owns several allocations at once. The text goes to the grammar as the caller
// wrote it, without grammar_input, since rewording it first would shift the positions reported for
// each span.
RuvoTnAlignment* ruvo_tn_fst_aligned(const char* text, const char* lang) {
    // Declared outside the try block so that the catch handler can still reach and release them
    // through fail.
    RuvoTnAlignmentItem* items = nullptr;
    std::size_t built = 0;
    char* normalized = nullptr;
    const auto fail = [&]() -> RuvoTnAlignment* {
        free_items(items, built);
        std::free(normalized);
        return nullptr;
    };
    try {
        const auto args = borrow_both(text, lang);
        if (!args) return nullptr;
        const auto result = textnorm::fst::normalize_aligned(args->first, args->second);
        if (!result) return nullptr;
        normalized = to_c_string(result->text);
        if (normalized == nullptr) return nullptr;

        const std::size_t count = result->spans.size();
        // With no spans the array stays null and the count is 0. Calling calloc for zero elements
        // could return NULL, which would then be mistaken for a lack of memory.
        if (count > 0) {
            // The zeroed memory matters: an item that is only half filled when something fails has
            // null in its remaining string fields, which free_items can handle.
            items = static_cast<RuvoTnAlignmentItem*>(std::calloc(count, sizeof(RuvoTnAlignmentItem)));
            if (items == nullptr) return fail();
        }
        // alignment_items_from_spans: every string copied, or nothing at all.
        for (const auto& span : result->spans) {
            RuvoTnAlignmentItem& item = items[built];
            // Counted before the item is filled, so that fail also frees the strings already
            // copied into the current item. If a span's output fails to copy, its input copy is
            // still released.
            ++built;
            item.input_start = span.start;
            item.input_end = span.end;
            item.input = to_c_string(span.input);
            item.output = to_c_string(span.output);
            item.class_name = to_c_string(span.span_class.name());
            // All three copies are tried before this one check. A NUL inside any span string fails
            // the whole alignment, just as it does for the full text.
            if (item.input == nullptr || item.output == nullptr || item.class_name == nullptr) return fail();
        }

        // The last step that can fail. From here on the struct owns the text and the items, and
        // the plain assignments below cannot throw, so fail never runs on memory already handed
        // over.
        auto* alignment = static_cast<RuvoTnAlignment*>(std::malloc(sizeof(RuvoTnAlignment)));
        if (alignment == nullptr) return fail();
        alignment->text = normalized;
        alignment->items = items;
        alignment->item_count = count;
        return alignment;
    } catch (...) {
        return fail();
    }
}

// Releases all that ruvo_tn_fst_aligned allocated: the text, the strings of each item, the array
// and the struct last, since its fields are read until then. The caller must leave item_count and
// the pointers as received, because the count decides how many items are freed.
void ruvo_tn_alignment_free(RuvoTnAlignment* alignment) {
    if (alignment == nullptr) return;
    std::free(alignment->text);
    if (alignment->items != nullptr && alignment->item_count != 0) {
        free_items(alignment->items, static_cast<std::size_t>(alignment->item_count));
    }
    std::free(alignment);
}

}  // extern "C"
