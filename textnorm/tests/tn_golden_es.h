#pragma once
// The Spanish written-to-spoken sentence table of the rule-based normalizer,
// one span per class of the Spanish chain. The grammar path runs it too
// (tn_fst_agreement_test.cpp).

#include "tn_sentence_table.h"

namespace textnorm::test_support {

inline constexpr SentenceCase kSpanishSentenceGolden[] = {
    {"Llegamos el 5 de mayo de 2020 a las 14:05", "Llegamos el cinco de mayo de dos mil veinte a las catorce cinco"},
    {"Cuesta $21 y pesa 1 km", "Cuesta veintiún dólares y pesa un kilómetro"},
    {"El Dr. Perez vive en el 3.er piso", "El doctor Perez vive en el tercero piso"},
    {"Llama al +34 91 123 45 67 hoy", "Llama al más tres cuatro, nueve uno, uno dos tres, cuatro cinco, seis siete hoy"},
    {"Son 2,5 millones de personas", "Son dos coma cinco millones de personas"},
    {"Hay 1 234 casas", "Hay mil doscientos treinta y cuatro casas"},
    // The full stop of "Tel." is not swallowed by the number after it.
    {"Tel. 91 123 45 67", "Tel. nueve uno, uno dos tres, cuatro cinco, seis siete"},
    {"Escribe a info@empresa.es hoy", "Escribe a i n f o arroba e m p r e s a punto e s hoy"},
    {"Son 1 234 567 granos", "Son un millón doscientos treinta y cuatro mil quinientos sesenta y siete granos"},
    // Words with their accents and ñ; thousands grouped by full stops read as their
    // value; ordinal indicators read.
    {"Tiene 16, 22, 23 o 26 libros", "Tiene dieciséis, veintidós, veintitrés o veintiséis libros"},
    {"Pagó €2,50 y €0,01 hoy", "Pagó dos euros con cincuenta céntimos y un céntimo hoy"},
    {"El Sr. Perez y la Srta. Gil", "El señor Perez y la señorita Gil"},
    {"Son 1.000.000 de personas", "Son un millón de personas"},
    {"Hay 2.500 libros y 12.345,6 litros", "Hay dos mil quinientos libros y doce mil trescientos cuarenta y cinco coma seis litros"},
    {"Vive en el piso 3º", "Vive en el piso tercero"},
    {"Es la 1ª vez y el 2.º día", "Es la primera vez y el segundo día"},
    {"Recorrió 2.500 km y 21 km", "Recorrió dos mil quinientos kilómetros y veintiún kilómetros"},
    {"Cuesta $1.000 millones o €1.234", "Cuesta mil millones de dólares o mil doscientos treinta y cuatro euros"},
    {"Llegó el 5º día a las 12:00", "Llegó el quinto día a las mediodía"},
};

}  // namespace textnorm::test_support
