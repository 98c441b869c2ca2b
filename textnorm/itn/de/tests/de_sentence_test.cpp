// German inverse normalization end to end: the built-in chain through the
// flat interface and the expression entry.

#include "textnorm/testing/Golden.h"
#include "textnorm/lib.h"
#include "textnorm/ruvo.h"

#include <memory>

namespace {

// Strings from the flat interface go back through ruvo_free_string, not delete. unique_ptr skips
// the deleter for a null pointer.
struct FreeString {
    void operator()(char* s) const { ruvo_free_string(s); }
};

// A null result becomes an empty optional; otherwise the text is copied before out releases the C
// string on return.
std::optional<std::string> sentence(const char* text) {
    const std::unique_ptr<char, FreeString> out(ruvo_normalize_sentence_lang(text, "de"));
    if (!out) return std::nullopt;
    return std::string(out.get());
}

// Rows cover single classes inside a sentence, choices between classes, and words that must stay
// around a reading. In the telephone row seven digits split at 7 / 2 = 3, giving "030-1234".
// "zweiundzwanzig und eins" is summed to 23, whereas "fünf euro hundertfünfzig" keeps 150 apart,
// because no "cent" ties it to the amount.
TEST(DeSentence, FlatInterfaceTable) {
    const textnorm::test_support::OptionalGolden rows[] = {
        {"ich habe zwanzig euro", "ich habe €20"},
        {"es ist drei uhr zehn", "es ist 03:10 Uhr"},
        {"das ist zum beispiel gut", "das ist z.B. gut"},
        {"am vierundzwanzigsten dezember", "am 24. Dez."},
        {"erster januar zweitausendzwanzig", "1. Jan. 2020"},
        {"ruf null drei null eins zwei drei vier an", "ruf 030-1234 an"},
        {"mit fünf kilometer pro stunde", "mit 5 km/h"},
        {"minus zwei komma fünf grad", "-2,5 grad"},
        {"drei viertel der leute", "3/4 der leute"},
        {"name at host punkt de", "name@host.de"},
        {"zweiundzwanzig und eins", "23"},
        {"ich bin zweiundzwanzig", "ich bin 22"},
        {"fünf euro hundertfünfzig", "€5 150"},
        {"wir treffen uns um halb drei", "wir treffen uns um 02:30 Uhr"},
        // The words after a time with seconds stay in the sentence.
        {"es ist zehn uhr fünf minuten sieben sekunden und dann gingen wir",
         "es ist 10:05:07 Uhr und dann gingen wir"},
        {"der einundzwanzigste platz", "der 21. platz"},
        {"fünf euro und zwanzig cent", "€5,20"},
        {"schreib an name at host punkt de", "schreib an name@host.de"},
        {"Meine Adresse ist Max Punkt Muster at Web Punkt de",
         "Meine Adresse ist max.muster@web.de"},
        {"besuche w w w punkt host punkt de", "besuche www.host.de"},
        {"schreib an name at host punkt de bis drei uhr", "schreib an name@host.de bis 3 Uhr"},
        {"schick es an name at host punkt de mit zwanzig euro",
         "schick es an name@host.de mit €20"},
    };
    textnorm::test_support::expect_table(sentence, rows);
}

// This entry takes the text as one expression. Text without a reading comes back unchanged, as
// "hallo welt" does, and a closing full stop is set off by a space: "zwanzig euro." gives "€20 .".
TEST(DeSentence, ExpressionEntry) {
    const textnorm::test_support::OptionalGolden rows[] = {
        {"zwanzig euro", "€20"},
        {"fragezeichen", "?"},
        {"eins", "eins"},
        {"dreihundertfünfundzwanzigtausend", "325000"},
        {"zwanzig euro.", "€20 ."},
        {"hallo welt", "hallo welt"},
    };
    // The lambda wraps the plain result in an optional, the type the table compares against.
    textnorm::test_support::expect_table([](std::string_view text) -> std::optional<std::string> {
        return textnorm::normalize_with_lang(text, "de");
    }, rows);
}

}  // namespace

namespace {

// A number next to a whitelist phrase reads exactly as it does beside a word
// no class reads ("hallo" stands where the phrase is, at the "#").
TEST(DeSentence, WhitelistPhraseLeavesTheNumbersBesideIt) {
    struct Row {
        const char* sentence;
        const char* spoken;
        const char* written;
        const char* expected;
    };
    // Each sentence needs a "#": if find returned npos, replace would throw std::out_of_range. The
    // phrase stands before, after or between the numbers, so both neighbours are exercised.
    const Row rows[] = {
        {"ich habe zwanzig euro #", "zum beispiel", "z.B.", "ich habe €20 z.B."},
        {"# zwanzig euro", "zum beispiel", "z.B.", "z.B. €20"},
        {"# fünf kilometer pro stunde", "das heißt", "d.h.", "d.h. 5 km/h"},
        {"# meier kam um halb drei", "Doktor", "Dr.", "Dr. meier kam um 02:30 Uhr"},
        {"zimmer # zweiundzwanzig", "nummer", "Nr.", "zimmer Nr. 22"},
        {"am vierundzwanzigsten dezember #", "und so weiter", "usw.", "am 24. Dez. usw."},
        {"drei viertel # der leute", "beziehungsweise", "bzw.", "3/4 bzw. der leute"},
    };
    for (const Row& row : rows) {
        std::string with(row.sentence);
        std::string plain(row.sentence);
        with.replace(with.find('#'), 1, row.spoken);
        plain.replace(plain.find('#'), 1, "hallo");
        const auto read = sentence(with.c_str());
        EXPECT_EQ(read, row.expected) << with;
        // An empty result, or one that lost "hallo", makes the replace on the next line throw, so
        // the test fails instead of passing by accident.
        std::string beside_word = sentence(plain.c_str()).value_or("");
        beside_word.replace(beside_word.find("hallo"), 5, row.written);
        // Checks the row a second way, independent of its expected text: "zimmer hallo 22" with
        // "hallo" exchanged for "Nr." must equal the reading of "zimmer nummer zweiundzwanzig".
        EXPECT_EQ(read, beside_word) << with;
    }
}

// The phrases still convert on their own, next to each other and amid words.
TEST(DeSentence, WhitelistPhrasesStillConvert) {
    // Adjacent phrases must each convert, as in "Professor Doktor Meier" and "zum beispiel und so
    // weiter", and the capitals of the words beside them must survive.
    const textnorm::test_support::OptionalGolden rows[] = {
        {"zum beispiel", "z.B."},
        {"das ist zum beispiel gut", "das ist z.B. gut"},
        {"Professor Doktor Meier", "Prof. Dr. Meier"},
        {"äpfel zum beispiel und so weiter", "äpfel z.B. usw."},
        {"misses Schmidt", "Mrs. Schmidt"},
    };
    textnorm::test_support::expect_table(sentence, rows);
}

}  // namespace
