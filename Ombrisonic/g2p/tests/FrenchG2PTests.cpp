/*
 * Checks French phonemization on two levels. The FrenchPhonology tests call the rule functions
 * directly with a small lexicon: tokens, liaison, stress and the adaptation of foreign phoneme
 * strings. The FrenchG2P tests add a fallback for missing words and check that its answers are
 * cached, that an error leaves the cache usable and that two threads can use one object together.
 */
#include "ombrisonic/g2p/french/FrenchG2P.h"
#include "ombrisonic/g2p/french/FrenchPhonology.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace french_g2p_tests {

using namespace ombrisonic;
using namespace ombrisonic::FrenchPhonology;

// Most entries carry no stress mark, so the rules must place it; maison has its own mark to show
// that it is kept. The entry for est is overruled by a built-in exception in the tests below.
KokoroAneLexicon frenchLexicon() {
    KokoroAneLexicon lexicon;
    lexicon.lower = {{"homme", "ɔm"},  {"ami", "ami"},   {"amis", "ami"},   {"les", "le"},   {"héros", "eʁo"},
                     {"neuf", "nœf"},  {"ans", "ɑ̃"},     {"fait", "fɛ"},    {"il", "il"},    {"a", "a"},
                     {"onu", "ɔny"},   {"lui", "lɥi"},   {"parle", "paʁl"}, {"de", "də"},    {"chats", "ʃa"},
                     {"bonjour", "bɔ̃ʒuʁ"}, {"le", "lə"}, {"monde", "mɔ̃d"},   {"est", "ɛst"},  {"maison", "mɛzˈɔ̃"},
                     {"b", "be"}};
    // Marks a word that starts with a vowel sound but takes no liaison: les héros stays le eʁˈo,
    // while les amis gains a z.
    lexicon.hAspireWords = {"héros"};
    return lexicon;
}

struct Case {
    std::string input;
    std::string expected;
};

TEST(FrenchPhonology, Sentences) {
    const KokoroAneLexicon lexicon = frenchLexicon();
    // No fallback is involved here, so a word that lookup cannot find adds nothing to the output.
    const Lookup lookup = [&](const std::string& word) { return FrenchG2P::lookup(word, lexicon); };
    // Un, six and tout are not in the lexicon above, so their rows also depend on pronunciations
    // that lookup supplies itself. SNCF is spelled out, with the main stress on its last letter,
    // while ONU is found in the lexicon and read as a word. Lui has a secondary mark before parle
    // and a main one at the end of the phrase.
    const std::vector<Case> cases = {
        {"l'homme", "lˈɔm"},
        {"l' ami", "l amˈi"},
        {"les amis", "lez amˈi"},
        {"les héros", "le eʁˈo"},
        {"un ami", "œ̃n amˈi"},
        {"six amis", "sˈiz amˈi"},
        {"six", "sˈis"},
        {"neuf ans", "nˈœv ˈɑ̃"},
        {"fait-il", "fˈɛtil"},
        {"a-t-il", "atil"},
        {"SNCF", "ˌɛsˌɛnsˌeˈɛf"},
        {"ONU", "ɔnˈy"},
        {"A", "ˈa"},
        {"B", "bˈe"},
        {"Tout le monde", "tulmˈɔ̃d"},
        {"TOUT LE MONDE est", "tulmˈɔ̃d ˈɛ"},
        {"lui parle", "lɥˌi pˈaʁl"},
        {"de lui.", "də lɥˈi."},
        {"j'ai 3 chats", "ʒˈe ʃˈa"},
        {"50 %", "%"},
        {"a_b", "a bˈe"},
        {"Bonjour, le monde.", "bɔ̃ʒˈuʁ, lə mˈɔ̃d."},
        {"maison inconnu", "mɛzˈɔ̃"},  // entries with their own mark stay verbatim; unknown words vanish
        {"«ami»", "“amˈi”"},
        {"  ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(phonemizeText(c.input, lexicon, lookup), c.expected) << c.input;
}

TEST(FrenchPhonology, Tokenize) {
    // The first flag separates words from other marks, the second tells whether a space came
    // before. The digit 3 is dropped, but the space before it still counts for the x.
    EXPECT_EQ(tokenize("l'ami d' œuvre-t 3x"),
              (std::vector<Token>{{"l'ami", true, false}, {"d'", true, true}, {"œuvre-t", true, true}, {"x", true, true}}));
    EXPECT_EQ(tokenize("oui, %"), (std::vector<Token>{{"oui", true, false}, {",", false, false}, {"%", false, true}}));
}

TEST(FrenchPhonology, StressAndLiaison) {
    // The index counts code points. A final ə is passed over when there is another vowel, is used
    // when it is the only one, and -1 means there is no vowel.
    EXPECT_EQ(stressIndex(U"tablə"), 1);
    EXPECT_EQ(stressIndex(U"lə"), 1);
    EXPECT_EQ(stressIndex(U"pst"), -1);
    EXPECT_EQ(applyStress("tablə", StressMode::secondary), "tˌablə");
    EXPECT_EQ(applyStress("pst", StressMode::primary), "pst");
    // Each row is the spelling, the phonemes and the result. Liaison may add a consonant, as in
    // vous, or change the last one: dix turns s into z and neuf turns f into v. Rows such as gris,
    // chaud and vient guard words that must stay unchanged, and the last row has no sound to link.
    const std::vector<std::tuple<std::string, std::string, std::string>> liaisons = {
        {"grands", "ɡʁɑ̃", "ɡʁɑ̃z"}, {"gris", "ɡʁi", "ɡʁi"},     {"vous", "vu", "vuz"},     {"dix", "dis", "diz"},
        {"mes", "mes", "mesz"},      {"bon", "bɔ̃", "bɔ̃n"},       {"parlent", "paʁl", "paʁlt"}, {"grand", "ɡʁɑ̃", "ɡʁɑ̃t"},
        {"chaud", "ʃo", "ʃo"},       {"trop", "tʁo", "tʁop"},     {"neuf", "nœf", "nœv"},     {"l'", "l", "l"},
        {"vient", "vjɛ̃", "vjɛ̃"},    {"avait", "avɛ", "avɛt"},    {"", "a", "a"},           {"les", "ˈ", "ˈ"},
    };
    for (const auto& [word, phonemes, expected] : liaisons) EXPECT_EQ(applyLiaison(word, phonemes), expected) << word;
    // An empty piece leaves neither text nor a second space behind, and the comma attaches
    // directly to the word before it.
    EXPECT_EQ(joinPieces({{true, "a", false}, {true, "", true}, {true, "b", false}, {false, ",", false}}), "a b,");
}

TEST(FrenchPhonology, Adaptation) {
    // Each row is the phonemes, the spelling and the result. The spelling can decide the outcome:
    // sɔne becomes sone for the spelling sone but stays as it is for sonner, with its double n. An
    // empty spelling must work as well.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"pɥisk", "", "pyisk"},      {"ʼaʁgo‿", "", "aʁɡo"},     {"ɔptəniʁ", "obtenir", "ɔbtəniʁ"},
        {"bel", "belle", "bɛl"},     {"teʁ", "terre", "tɛʁ"},    {"sɔne", "sone", "sone"},
        {"sɔne", "sonner", "sɔne"},  {"ɔpti", "", "ɔpti"},       {"bœʁe", "", "bøʁe"},
        {"œ̃ka", "", "œ̃ka"},          {"l", "", "l"},             {"mɔ̃taɲ", "montagne", "mɔ̃tanj"},
        {"liɲ", "", "liɲ"},          {"aɲo", "", "anjo"},         {"pti", "petit", "pəti"},
        {"pʁəmje", "premier", "pʁəmje"}, {"kon", "cône", "koːn"}, {"tʁijɔ̃", "", "tʁiɔ̃"},
        {"samədi", "", "samdi"},
    };
    for (const auto& [phonemes, spelling, expected] : cases) {
        EXPECT_EQ(adaptPhonemes(phonemes, spelling), expected) << phonemes << " " << spelling;
    }
    // Captures are gathered from all matches in order, and a pattern that does not compile gives
    // an empty list instead of an exception.
    EXPECT_EQ(regexCaptures("belle terre", "e(ll|rr)"), (std::vector<std::string>{"ll", "rr"}));
    EXPECT_TRUE(regexCaptures("abc", "(unclosed").empty());
}

// Notes each word before it throws or answers, so failed requests are counted too. The function
// points back to this object, so answers and throwOn can be changed after the phonemizer has been
// built.
struct CountingFallback {
    std::vector<std::string> asked;
    std::unordered_map<std::string, std::string> answers;
    std::string throwOn;
    FrenchG2P::Fallback function() {
        return [this](const std::string& word) -> std::optional<std::string> {
            asked.push_back(word);
            if (word == throwOn) throw std::runtime_error("model failed");
            if (const auto found = answers.find(word); found != answers.end()) return found->second;
            return std::nullopt;
        };
    }
};

TEST(FrenchG2P, AsksTheFallbackOncePerMissingWord) {
    CountingFallback fallback;
    fallback.answers = {{"chien", "ʃjɛ̃"}, {"porte", "pɔʁt"}, {"clé", "kle"}, {"haricots", "ʼaʁiko"}};
    FrenchG2P g2p(frenchLexicon(), fallback.function());
    EXPECT_EQ(g2p.phonemize("les amis"), "lez amˈi");
    EXPECT_TRUE(fallback.asked.empty());
    // The same missing word occurs twice in one text, yet the list at the end of the test holds it
    // once.
    EXPECT_EQ(g2p.phonemize("chien, chien"), "ʃjˈɛ̃, ʃjˈɛ̃");
    EXPECT_EQ(g2p.phonemize("porte-clé xyz"), "pˈɔʁtklˈe");  // parts asked; the whole never
    // The earlier request for xyz had no answer. It must not be repeated, which is why the miss
    // itself is cached, as an empty string.
    EXPECT_EQ(g2p.phonemize("xyz chien"), "ʃjˈɛ̃");
    EXPECT_EQ(g2p.phonemize("les haricots"), "le aʁikˈo");  // a leading ʼ blocks liaison
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"chien", "porte", "clé", "xyz", "haricots"}));
    EXPECT_EQ(g2p.fallbackCache().at("xyz"), "");
}

TEST(FrenchG2P, ExceptionsWinOverTheLexicon) {
    FrenchG2P g2p(frenchLexicon(), {});
    // The lexicon gives est as ɛst, so the missing final consonants show that the exception was
    // used.
    EXPECT_EQ(g2p.phonemize("il est"), "il ˈɛ");
    // With an empty lexicon the result can come only from the built-in exceptions.
    EXPECT_EQ(FrenchG2P::lookup("plus", KokoroAneLexicon::empty())->phonemes, "ply");
}

TEST(FrenchG2P, AThrowingFallbackKeepsWhatItCached) {
    CountingFallback fallback;
    fallback.answers = {{"chien", "ʃjɛ̃"}};
    fallback.throwOn = "chat";
    FrenchG2P g2p(frenchLexicon(), fallback.function());
    EXPECT_THROW(g2p.phonemize("chien chat"), std::runtime_error);
    // Chien was stored before chat failed, and the failed word left no entry.
    EXPECT_EQ(g2p.fallbackCache().size(), 1u);
    // An empty throwOn matches none of the words asked for here.
    fallback.throwOn.clear();
    EXPECT_EQ(g2p.phonemize("chien"), "ʃjˈɛ̃");
    // Chien appears once, so the second request was served from the cache.
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"chien", "chat"}));
}

TEST(FrenchG2P, RequestsOverlapWhileTheFallbackRuns) {
    // Each fallback call waits until both requests are inside one: with the cache
    // lock held across the fallback, the second could never enter and both would time out.
    std::mutex mutex;
    // Shared by both callers under the mutex. The counter is not lowered again, so the first
    // caller sees the second even if that one has already left.
    std::condition_variable arrived;
    int inside = 0;
    bool overlapped = true;
    FrenchG2P g2p(frenchLexicon(), [&](const std::string& word) -> std::optional<std::string> {
        std::unique_lock lock(mutex);
        ++inside;
        arrived.notify_all();
        // Waiting releases the mutex, which lets the other call enter and raise the counter. The
        // time limit turns a lock-up into a failed check instead of a hanging test.
        if (!arrived.wait_for(lock, std::chrono::seconds(10), [&] { return inside >= 2; })) overlapped = false;
        return word == "chien" ? "ʃjɛ̃" : "ʃa";
    });
    std::string first;
    std::string second;
    std::thread other([&] { first = g2p.phonemize("chien"); });
    second = g2p.phonemize("chat");
    // Must come before the checks, since first is written by the other thread.
    other.join();
    EXPECT_TRUE(overlapped);
    EXPECT_EQ(first, "ʃjˈɛ̃");
    EXPECT_EQ(second, "ʃˈa");
    EXPECT_EQ(g2p.fallbackCache().size(), 2u);
}

}  // namespace french_g2p_tests
