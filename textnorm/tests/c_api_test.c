/* Calls every function of the flat interface from C, through libtextnorm.so. */
#include "textnorm/ruvo.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;
static int checks = 0;

/* A failed check is reported and the run goes on, so code that reads through a pointer after
   checking it needs its own NULL test. */
static void check(int ok, const char* what) {
    ++checks;
    if (!ok) {
        ++failures;
        fprintf(stderr, "FAILED: %s\n", what);
    }
}

/* Checks an owned result against the expected text (NULL: expect NULL) and frees it. */
static void expect_owned(char* got, const char* expected, const char* what) {
    if (expected == NULL) {
        check(got == NULL, what);
    } else {
        /* The NULL test comes first because strcmp must not be given a null pointer. */
        check(got != NULL && strcmp(got, expected) == 0, what);
    }
    /* Runs for NULL results too. The caller gives up the string here and must not use it
       afterwards. */
    ruvo_free_string(got);
}

int main(void) {
    /* 0xC3 opens a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xBF next; 0x28 is a
       plain parenthesis, so the text is invalid after the 'a'. */
    static const char bad_utf8[] = {'a', (char)0xC3, (char)0x28, 0};
    const char* version = ruvo_version();
    RuvoTnAlignment* aligned;
    char* grammar;

    check(version != NULL && strcmp(version, "0.3.4") == 0, "version text");
    /* Compares addresses, not text. The version is not an owned result, so it does not go to
       ruvo_free_string. */
    check(ruvo_version() == version, "version is one static string");

    /* Rules outlive the call that adds them, so the counts below start from a known zero. */
    ruvo_clear_rules();
    check(ruvo_rule_count() == 0, "no rules after clear");
    ruvo_add_rule("Twenty Five", "25");
    ruvo_add_rule(NULL, "x");
    ruvo_add_rule("x", NULL);
    ruvo_add_rule(bad_utf8, "x");
    check(ruvo_rule_count() == 1, "one rule added, bad ones ignored");

    expect_owned(ruvo_normalize("  twenty five  "), "25", "expression with a rule");
    /* Empty text is valid input and gives an owned empty string, while refused input gives NULL. */
    expect_owned(ruvo_normalize(""), "", "empty expression");
    expect_owned(ruvo_normalize(NULL), NULL, "null text");
    expect_owned(ruvo_normalize(bad_utf8), NULL, "invalid UTF-8");
    expect_owned(ruvo_normalize_with_options("twenty five", 1, 1), "25", "expression with options");
    expect_owned(ruvo_normalize_sentence("I owe twenty five."), "I owe 25.", "sentence");
    expect_owned(ruvo_normalize_sentence("   "), "", "blank sentence");
    expect_owned(ruvo_normalize_sentence_with_options("twenty five", 0, 0, 0), "25",
                 "sentence with options");
    expect_owned(ruvo_normalize_sentence_lang("twenty five", "de"), "25", "German sentence");
    expect_owned(ruvo_normalize_sentence_lang("twenty five", NULL), NULL, "null language");
    expect_owned(ruvo_normalize_sentence_lang_with_options("twenty five", "EN", 0, 0, 0, 1), "25",
                 "unknown code runs English");

    /* Matching ignores case, so the second call returns 0 because the rule is gone, not because of
       its spelling. */
    check(ruvo_remove_rule("TWENTY FIVE") == 1, "remove in other case");
    check(ruvo_remove_rule("twenty five") == 0, "second remove finds nothing");
    check(ruvo_remove_rule(NULL) == 0, "remove null");
    check(ruvo_rule_count() == 0, "count after remove");

    expect_owned(ruvo_tn_normalize(" Dr. "), "doctor", "rule-based expression");
    expect_owned(ruvo_tn_normalize_lang("Dr.", "de"), "Doktor", "rule-based German");
    /* An unknown code falls back to English here, whereas ruvo_tn_fst further down answers the
       same code with NULL. */
    expect_owned(ruvo_tn_normalize_lang("Dr.", "pt"), "doctor", "unknown code runs English");
    expect_owned(ruvo_tn_normalize_sentence("Ask Dr. Who"), "Ask doctor Who", "rule-based sentence");
    expect_owned(ruvo_tn_normalize_sentence_lang("Frag Dr. Who", "de"), "Frag Doktor Who",
                 "rule-based German sentence");
    /* "Prof." is two tokens and only the whole of it is in the table. */
    expect_owned(ruvo_tn_normalize_sentence_with_max_span("Ask Prof. Who", 0), "Ask Prof. Who",
                 "span limit 0 is one token");
    expect_owned(ruvo_tn_normalize_sentence_with_max_span_lang("Ask Prof. Who", "en", 2),
                 "Ask professor Who", "rule-based span limit 2");
    /* With this entry 0 selects the default limit, so the text that stayed unchanged under a plain
       limit of 0 is converted. */
    expect_owned(ruvo_tn_normalize_sentence_lang_with_options("Ask Prof. Who", "en", 0, 0),
                 "Ask professor Who", "span limit 0 means 16");
    expect_owned(ruvo_tn_normalize(NULL), NULL, "rule-based null");

    expect_owned(ruvo_tn_fst("hello", "pt"), NULL, "grammar: unknown code");
    expect_owned(ruvo_tn_fst(NULL, "en"), NULL, "grammar: null text");
    expect_owned(ruvo_tn_fst_with_options("hello", "xx", 1), NULL, "grammar with options: unknown code");
    grammar = ruvo_tn_fst("hello", "en");
    check(grammar != NULL, "grammar: English gives text");
    ruvo_free_string(grammar);

    check(ruvo_tn_fst_aligned("hello", "pt") == NULL, "aligned: unknown code");
    check(ruvo_tn_fst_aligned(NULL, "en") == NULL, "aligned: null text");
    aligned = ruvo_tn_fst_aligned("hello", "en");
    /* The fields are read only when an alignment came back; a NULL result skips the block. */
    if (aligned != NULL) {
        uint64_t i;
        check(aligned->text != NULL, "aligned text set");
        for (i = 0; i < aligned->item_count; ++i) {
            check(aligned->items[i].input_start <= aligned->items[i].input_end, "aligned offsets");
            check(aligned->items[i].class_name != NULL, "aligned class name");
        }
    }
    /* An alignment has its own release function. It takes NULL as well, so no test of the pointer
       is needed here. */
    ruvo_tn_alignment_free(aligned);
    ruvo_tn_alignment_free(NULL);
    ruvo_free_string(NULL);

    printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
