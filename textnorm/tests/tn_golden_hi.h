#pragma once
// The Hindi written-to-spoken sentence table of the rule-based normalizer,
// one span per class of the Hindi chain where it reads naturally. The grammar
// path runs it too (tn_fst_agreement_test.cpp).

#include "tn_sentence_table.h"

namespace textnorm::test_support {

inline constexpr SentenceCase kHindiSentenceGolden[] = {
    {"Dr. Sharma ne ₹5 crore diye", "daaktor Sharma ne paanch crore rupaye diye"},
    {"Main 5:30 par 21st sthaan par tha", "Main paanch baj kar tees minat par ikkeesvaan sthaan par tha"},
    {"Vah 15 january 24 ko aaya", "Vah pandrah janvari chaubees ko aaya"},
    {"Vah 1 may 2024 subah aaya", "Vah ek mai do hazaar chaubees subah aaya"},
    {"Vah 15 january, phir 16 january ko aaya", "Vah pandrah janvari, phir solah janvari ko aaya"},
    {"Ghadi mein 5 baj kar 75 minat the", "Ghadi mein paanch baje pachahattar minat the"},
    {"Ghadi mein 5 baje 30 minat the", "Ghadi mein paanch baje tees minat the"},
    {"Keemat 2.5 kg ke liye $1,000 hai", "Keemat do dashmlav paanch kilogram ke liye ek hazaar dollar hai"},
    {"Aabaadi 1,00,000 aur 50% hai.", "Aabaadi ek lakh aur pachaas pratishat hai."},
    {"Likhen user_1@example.in par", "Likhen u s e r underscore ek at e x a m p l e dot i n par"},
    // Amounts before a unit: a long one in words, one past the number words digit by
    // digit; a count before it is no telephone number, and the unit is spoken.
    {"Doori 15002505025050.5 km hai", "Doori ek sau pachaas kharab do arab pachaas crore pachaas lakh pachchees hazaar pachaas dashmlav paanch kilometre hai"},
    {"Doori 2 15002505025050.5 km hai", "Doori do ek sau pachaas kharab do arab pachaas crore pachaas lakh pachchees hazaar pachaas dashmlav paanch kilometre hai"},
    {"Doori 150025050250505000000.5 km hai", "Doori ek paanch shunya shunya do paanch shunya paanch shunya do paanch shunya paanch shunya paanch shunya shunya shunya shunya shunya shunya dashmlav paanch kilometre hai"},
    {"Doori 2 150025050250505000000.5 km hai", "Doori do ek paanch shunya shunya do paanch shunya paanch shunya do paanch shunya paanch shunya paanch shunya shunya shunya shunya shunya shunya dashmlav paanch kilometre hai"},
    {"Vazan 99999999999999999999 kg hai", "Vazan nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau nau kilogram hai"},
    {"Vazan 123456789012345678 kg hai", "Vazan ek do teen chaar paanch chhah saat aath nau shunya ek do teen chaar paanch chhah saat aath kilogram hai"},
};

}  // namespace textnorm::test_support
