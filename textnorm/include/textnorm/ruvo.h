/* The flat C interface of the text-normalization library.
 *
 * Strings are NUL-terminated UTF-8, borrowed for the call only. A returned
 * char* is owned by the caller and released exactly once with
 * ruvo_free_string; a returned RuvoTnAlignment with ruvo_tn_alignment_free.
 * Null, invalid UTF-8 or a result that would hold a NUL give the failure
 * value (NULL, or 0 for ruvo_remove_rule). Flags: 0 is false, anything else
 * true. Every function may be called from any thread at once. */
#ifndef TEXTNORM_RUVO_H
#define TEXTNORM_RUVO_H

#include <stdint.h>

#if defined(RUVO_BUILDING)
#define RUVO_EXPORT __attribute__((visibility("default")))
#else
#define RUVO_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One aligned span of the input of ruvo_tn_fst_aligned. */
typedef struct RuvoTnAlignmentItem {
    uint64_t input_start; /* byte offset into the input */
    uint64_t input_end;   /* byte offset just past the span */
    char* input;          /* the span's input text */
    char* output;         /* its spoken form, spaces squeezed */
    char* class_name;     /* "word", "cardinal", ... or the class key */
} RuvoTnAlignmentItem;

typedef struct RuvoTnAlignment {
    char* text;                 /* the whole normalized text */
    RuvoTnAlignmentItem* items; /* not to be read when item_count is 0 */
    uint64_t item_count;
} RuvoTnAlignment;

/* Inverse normalization (spoken to written). Unknown languages run English.
 * For the option functions max_span_tokens 0 means the default, 16. */
RUVO_EXPORT char* ruvo_normalize(const char* text);
RUVO_EXPORT char* ruvo_normalize_with_options(const char* text, int32_t aviation_numbers,
                                              int32_t lone_second_as_word);
RUVO_EXPORT char* ruvo_normalize_sentence(const char* text);
RUVO_EXPORT char* ruvo_normalize_sentence_with_options(const char* text, int32_t aviation_numbers,
                                                       uint32_t max_span_tokens,
                                                       int32_t lone_second_as_word);
RUVO_EXPORT char* ruvo_normalize_sentence_lang(const char* text, const char* lang);
RUVO_EXPORT char* ruvo_normalize_sentence_lang_with_options(const char* text, const char* lang,
                                                            int32_t aviation_numbers,
                                                            uint32_t max_span_tokens,
                                                            int32_t lone_second_as_word,
                                                            int32_t small_numbers_as_words);

/* Custom replacement rules, asked first by inverse normalization. */
RUVO_EXPORT void ruvo_add_rule(const char* spoken, const char* written);
RUVO_EXPORT int32_t ruvo_remove_rule(const char* spoken); /* 1 when a rule went */
RUVO_EXPORT void ruvo_clear_rules(void);
RUVO_EXPORT uint32_t ruvo_rule_count(void);

RUVO_EXPORT void ruvo_free_string(char* s); /* NULL is ignored */
RUVO_EXPORT const char* ruvo_version(void); /* static "0.3.4"; never freed */

/* Rule-based normalization (written to spoken). Unknown languages run
 * English. The with_max_span functions pass 0 on (a span of one token);
 * ruvo_tn_normalize_sentence_lang_with_options reads 0 as 16. */
RUVO_EXPORT char* ruvo_tn_normalize(const char* text);
RUVO_EXPORT char* ruvo_tn_normalize_lang(const char* text, const char* lang);
RUVO_EXPORT char* ruvo_tn_normalize_sentence(const char* text);
RUVO_EXPORT char* ruvo_tn_normalize_sentence_lang(const char* text, const char* lang);
RUVO_EXPORT char* ruvo_tn_normalize_sentence_with_max_span(const char* text, uint32_t max_span_tokens);
RUVO_EXPORT char* ruvo_tn_normalize_sentence_with_max_span_lang(const char* text, const char* lang,
                                                                uint32_t max_span_tokens);
RUVO_EXPORT char* ruvo_tn_normalize_sentence_lang_with_options(const char* text, const char* lang,
                                                               uint32_t max_span_tokens,
                                                               int32_t spell_roman_enumerators);

/* Grammar normalization for "de", "en", "es", "fr", "hi", "it", "ja", "zh";
 * NULL for any other code. */
RUVO_EXPORT char* ruvo_tn_fst(const char* text, const char* lang);
RUVO_EXPORT char* ruvo_tn_fst_with_options(const char* text, const char* lang,
                                           int32_t spell_roman_enumerators);
/* Also NULL when the classifier finds no reading of the text. */
RUVO_EXPORT RuvoTnAlignment* ruvo_tn_fst_aligned(const char* text, const char* lang);
RUVO_EXPORT void ruvo_tn_alignment_free(RuvoTnAlignment* alignment); /* NULL is ignored */

#ifdef __cplusplus
}
#endif

#endif /* TEXTNORM_RUVO_H */
