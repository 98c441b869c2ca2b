// Spanish sentences through the flat interface, one span per written-to-spoken
// class of the Spanish chain where it reads naturally.

#include "tn_sentence_table.h"

namespace {

using textnorm::test_support::SentenceCase;

TEST(SpanishSentence, ClassesRewriteTheirSpans) {
    static const SentenceCase rows[] = {
        {"Llegamos el 5 de mayo de 2020 a las 14:05",
         "Llegamos el cinco de mayo de dos mil veinte a las catorce cinco"},
        {"Cuesta $21 y pesa 1 km", "Cuesta veintiun dolares y pesa un kilometro"},
        {"El Dr. Perez vive en el 3.er piso", "El doctor Perez vive en el tercero piso"},
        {"Llama al +34 91 123 45 67 hoy",
         "Llama al mas tres cuatro, nueve uno, uno dos tres, cuatro cinco, seis siete hoy"},
        {"Son 2,5 millones de personas", "Son dos coma cinco millones de personas"},
        {"Hay 1 234 casas", "Hay mil doscientos treinta y cuatro casas"},
        // The full stop of "Tel." is not swallowed by the number after it.
        {"Tel. 91 123 45 67", "Tel. nueve uno, uno dos tres, cuatro cinco, seis siete"},
    };
    textnorm::test_support::expect_sentences("es", rows);
}

}  // namespace
