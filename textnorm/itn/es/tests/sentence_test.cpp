// Spanish sentences end to end through the flat interface: the span search
// picks the longest run that a converter of the Spanish chain accepts.
#include "textnorm/ruvo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct FreeString {
    void operator()(char* s) const { ruvo_free_string(s); }
};

std::string sentence_es(const char* text) {
    const std::unique_ptr<char, FreeString> out(ruvo_normalize_sentence_lang(text, "es"));
    return out ? std::string(out.get()) : std::string("<null>");
}

struct SentenceCase {
    const char* spoken;
    const char* written;
};

TEST(EsSentence, GoldenTable) {
    const SentenceCase cases[] = {
        {"son las cinco y media", "son las 5:30"},
        {"tengo cinco dólares", "tengo $5"},
        {"el cinco de mayo de dos mil veinte", "el 5 de mayo de 2020"},
        {"llegó el veintiuno de junio", "llegó el 21 de junio"},
        {"la temperatura es de menos cinco grados", "la temperatura es de -5 °"},
        {"el doctor llegó tarde", "el Dr. llegó tarde"},
        {"vivo en el piso veinticinco", "vivo en el piso 25"},
        {"el capítulo décimo", "el capítulo 10.º"},
        {"mi número es seis uno dos tres cuatro cinco seis siete ocho",
         "mi número es 612-345-678"},
        {"doscientos treinta y cinco personas", "235 personas"},
        {"quedan tres cuartos", "quedan 3/4"},
        {"cuesta veinte euros con cincuenta céntimos", "cuesta €20,50"},
        {"corrió diez kilómetros", "corrió 10 km"},
        {"tengo tres hermanos", "tengo tres hermanos"},
        {"es el primero", "es el primero"},
        {"nació en el siglo veintiuno", "nació en el siglo xxi"},
        {"pi es tres coma catorce", "pi es 3,14"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sentence_es(c.spoken), c.written) << c.spoken;
}

// "un" and "una" before a number are the article: never a one added to the
// number, never a digit of a telephone number, and alone a word.
TEST(EsSentence, TheArticleIsNoNumber) {
    const SentenceCase cases[] = {
        {"fue un quince por ciento más caro", "fue un 15 % más caro"},
        {"subió un veinte por ciento", "subió un 20 %"},
        {"llegaron un treinta y cinco por ciento de los socios", "llegaron un 35 % de los socios"},
        {"cuesta un quince euros más", "cuesta un €15 más"},
        {"costó un doce por ciento menos", "costó un 12 % menos"},
        {"dame un cinco", "dame un cinco"},
        {"Un buen día", "Un buen día"},
        {"es un buen día", "es un buen día"},
        {"un millón de personas", "1 millón de personas"},
        {"ciento un mil personas", "101000 personas"},
    };
    for (const auto& c : cases) EXPECT_EQ(sentence_es(c.spoken), c.written) << c.spoken;
}

// The words spoken before and after an address stay as they were.
TEST(EsSentence, AddressInsideASentence) {
    const SentenceCase cases[] = {
        {"escribe a juan arroba correo punto com", "escribe a juan@correo.com"},
        {"mi correo es ana punto pérez arroba ejemplo punto es",
         "mi correo es ana.pérez@ejemplo.es"},
        {"escribe a juan arroba correo punto com y luego llama",
         "escribe a juan@correo.com y luego llama"},
        {"visita ejemplo punto com barra fotos", "visita ejemplo.com/fotos"},
        {"compré diez arrobas de trigo", "compré 10 arrobas de trigo"},
    };
    for (const auto& c : cases) EXPECT_EQ(sentence_es(c.spoken), c.written) << c.spoken;
}

// Other languages' spans are not read as Spanish, and Spanish is not read as English.
TEST(EsSentence, OnlyTheSpanishChain) {
    EXPECT_EQ(sentence_es("twenty five"), "twenty five");
    const std::unique_ptr<char, FreeString> en(ruvo_normalize_sentence("tengo cinco dólares"));
    ASSERT_TRUE(en);
    EXPECT_EQ(std::string(en.get()), "tengo cinco dólares");
}

// Thirteen "mil" in a row are 10^39, past the 128-bit range: the longest span
// that still reads is twelve of them (10^36), never a wrapped value.
TEST(EsSentence, LongNumberRunNeverWraps) {
    std::string spoken;
    for (int i = 0; i < 2000; ++i) spoken += "mil ";
    const std::string written = sentence_es(spoken.c_str());
    const std::string first = written.substr(0, written.find(' '));
    EXPECT_EQ(first, "1" + std::string(36, '0'));
}

}  // namespace

namespace {

// A number next to a whitelist phrase reads exactly as it does beside a word
// no class reads ("hola" stands where the phrase is, at the "#").
TEST(EsSentence, WhitelistPhraseLeavesTheNumbersBesideIt) {
    struct Row {
        const char* sentence;
        const char* spoken;
        const char* written;
        const char* expected;
    };
    const Row rows[] = {
        {"el # tiene cinco dólares", "doctor", "Dr.", "el Dr. tiene $5"},
        {"# cinco dólares", "por ejemplo", "p.ej.", "p.ej. $5"},
        {"la # llegó a las cinco y media", "doctora", "Dra.", "la Dra. llegó a las 5:30"},
        {"viajó a # el cinco de mayo de dos mil veinte", "estados unidos", "EE. UU.",
         "viajó a EE. UU. el 5 de mayo de 2020"},
        {"corrió diez kilómetros #", "etcétera", "etc.", "corrió 10 km etc."},
        {"# tiene veinticinco años", "Usted", "Ud.", "Ud. tiene 25 años"},
        {"el # doscientos treinta y cinco", "señor", "Sr.", "el Sr. 235"},
    };
    for (const Row& row : rows) {
        std::string with(row.sentence);
        std::string plain(row.sentence);
        with.replace(with.find('#'), 1, row.spoken);
        plain.replace(plain.find('#'), 1, "hola");
        const std::string read = sentence_es(with.c_str());
        EXPECT_EQ(read, row.expected) << with;
        std::string beside_word = sentence_es(plain.c_str());
        beside_word.replace(beside_word.find("hola"), 4, row.written);
        EXPECT_EQ(read, beside_word) << with;
    }
}

// The phrases still convert on their own, next to each other and amid words.
TEST(EsSentence, WhitelistPhrasesStillConvert) {
    const SentenceCase cases[] = {
        {"por ejemplo", "p.ej."},
        {"el doctor llegó tarde", "el Dr. llegó tarde"},
        {"El Doctor Llegó", "El Dr. Llegó"},
        {"señora y señor García", "Sra. y Sr. García"},
        {"ustedes y usted", "Uds. y Ud."},
    };
    for (const auto& c : cases) EXPECT_EQ(sentence_es(c.spoken), c.written) << c.spoken;
}

}  // namespace
