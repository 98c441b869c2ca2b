/*
 * Passes whole sentences to GrammarSymbolWords::normalize with a language and compares the
 * complete spoken sentence, so both the grammar's reading and the words for signs it leaves are
 * covered. The expectations depend on language: the same version number comes out with "punto" in
 * Spanish and "point" in French. The rows share no state and may stand in any order.
 */
#include "ombrisonic/tts/frontend/GrammarSymbolWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrisonic {
namespace {

using Language = RuvoTextNormalizer::Language;

struct Case {
    Language language;
    std::string text;
    std::string spoken;
};

// Through the real grammars: what they read and what is said for them meet.
TEST(GrammarSymbolWords, SignsTheGrammarLeavesAreSaidInItsLanguage) {
    // Neighbouring rows pin choices that depend on context: "#" before a name is "hashtag", but
    // "#1" is "numéro un". An amount's decimals become cents, so 14.5 $ gives fifty cents, while
    // the zero in €81.0 is dropped. Names are split at an underscore or an inner capital, as in
    // "Talvero Voice".
    const std::vector<Case> cases{
        {Language::spanish, "Instala la v2.1.3 hoy.",
         "Instala la versi\u00F3n dos punto uno punto tres hoy."},
        {Language::spanish, "Entra en 192.168.0.1:8080 ahora.",
         "Entra en ciento noventa y dos punto ciento sesenta y ocho punto cero punto uno puerto ocho mil ochenta ahora."},
        {Language::spanish, "Faltan 2 \u00BD horas.",
         "Faltan dos y medio horas."},
        {Language::spanish, "Comi 2/5 de la tarta.",
         "Comi dos quintos de la tarta."},
        {Language::spanish, "Sigue a @anna_k y #TalveroVoice.",
         "Sigue a arroba anna k y hashtag Talvero Voice."},
        {Language::spanish, "Sabemos que 3+4=7 y 8&9.",
         "Sabemos que tres m\u00E1s cuatro igual a siete y ocho y nueve."},
        {Language::spanish, "Cuesta 87\u20AC y 14.5 $.",
         "Cuesta ochenta y siete euros y catorce d\u00F3lares con cincuenta centavos."},
        {Language::spanish, "Vimos \u20AC81.0 ayer.", "Vimos ochenta y un euros ayer."},
        {Language::spanish, "La 2001:db8::1 responde.",
         "La dos cero cero uno dos puntos D B ocho dos puntos dos puntos uno responde."},
        // Points group digits here: never a version.
        {Language::spanish, "Mi tel\u00E9fono es 912.345.678.",
         "Mi tel\u00E9fono es nueve uno dos, tres cuatro cinco, seis siete ocho."},
        {Language::french, "Installe la v2.1.3 aujourd'hui.",
         "Installe la version deux point un point trois aujourd'hui."},
        {Language::french, "Il reste 2 \u00BD heures et 3/4 du g\u00E2teau.",
         "Il reste deux et demi heures et trois quarts du g\u00E2teau."},
        {Language::french, "Suis @anna_k et #1.",
         "Suis arobase anna k et num\u00E9ro un."},
        {Language::french, "Il co\u00FBte 87\u20AC, 1$ et 45 \u20AC.",
         "Il co\u00FBte quatre-vingt-sept euros, un dollar et quarante-cinq euros."},
        {Language::german, "Es kostet 5 \u20AC.",
         "Es kostet f\u00FCnf Euro."},
    };
    // A mismatch does not stop the loop, and the message prints the input sentence to tell which
    // row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(GrammarSymbolWords::normalize(c.text, c.language), c.spoken) << c.text;
    }
}

}  // namespace
}  // namespace ombrisonic
