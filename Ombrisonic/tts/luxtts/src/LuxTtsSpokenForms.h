#pragma once
// Forms the LuxTTS lexicon cannot read as written, said in words before the
// number passes: a street after a name ("Baker St."), telephone numbers,
// signs and units of measure, amounts in euros, yen and pounds with pence, and
// "30s" the words around make seconds. Digits that stay are read by the number
// passes. Pure; thread-safe.

#include <string>
#include <string_view>

namespace ombrisonic::luxtts_forms {

// "Baker St." -> "Baker street."; "St. Louis" and "Visit St. Louis" keep the
// abbreviation for the saint of the abbreviation table.
std::string streets(std::string_view text);

// "(555) 123-4567", "+1 555 123 4567", "555.123.4567", "555-1234": each digit
// a word, the groups joined by ", "; a service number after "call" or "dial"
// ("911") digit by digit.
std::string telephoneNumbers(std::string_view text);

// "-12°C" -> " minus 12 degrees Celsius ", "60 km/h" -> " 60 kilometers per
// hour ", "5 kg" -> " 5 kilograms "; a minus sign before a number is "minus".
std::string measures(std::string_view text);

// "€2.50" -> " 2 euros, 50 cents ", "¥500" -> " 500 yen ", "£2.50" -> " 2
// pounds, 50 pence " ("£1,000" alone stays for the pound pass).
std::string currencies(std::string_view text);

// "2/25/2015" -> " February twenty-fifth twenty fifteen", "25/2/2015" -> " the
// twenty-fifth of February twenty fifteen"; other slashed triples stay.
std::string slashedDates(std::string_view text);

// "2-0", "11 – 1", "15-25" -> "2 to 0"...: a score or a range, no bare dash.
std::string scores(std::string_view text);

// "$2.50/hr" -> "$2.50 per hour", "€3/kg" -> "€3 per kilogram".
std::string perUnits(std::string_view text);

// "Rest 30s between sets" -> "Rest 30 seconds between sets"; "the 30s" stay.
std::string secondsInContext(std::string_view text);

}  // namespace ombrisonic::luxtts_forms
