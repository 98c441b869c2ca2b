#pragma once
// The Spanish written-to-spoken sentence table of the rule-based normalizer,
// one span per class of the Spanish chain. The grammar path runs it too
// (tn_fst_agreement_test.cpp).

#include "tn_sentence_table.h"

namespace textnorm::test_support {

inline constexpr SentenceCase kSpanishSentenceGolden[] = {
    {"Llegamos el 5 de mayo de 2020 a las 14:05", "Llegamos el cinco de mayo de dos mil veinte a las catorce cinco"},
    {"Cuesta $21 y pesa 1 km", "Cuesta veintiun dolares y pesa un kilometro"},
    {"El Dr. Perez vive en el 3.er piso", "El doctor Perez vive en el tercero piso"},
    {"Llama al +34 91 123 45 67 hoy", "Llama al mas tres cuatro, nueve uno, uno dos tres, cuatro cinco, seis siete hoy"},
    {"Son 2,5 millones de personas", "Son dos coma cinco millones de personas"},
    {"Hay 1 234 casas", "Hay mil doscientos treinta y cuatro casas"},
    // The full stop of "Tel." is not swallowed by the number after it.
    {"Tel. 91 123 45 67", "Tel. nueve uno, uno dos tres, cuatro cinco, seis siete"},
    {"Escribe a info@empresa.es hoy", "Escribe a i n f o arroba e m p r e s a punto e s hoy"},
    {"Son 1 234 567 granos", "Son uno, dos tres cuatro, cinco seis siete granos"},
};

}  // namespace textnorm::test_support
