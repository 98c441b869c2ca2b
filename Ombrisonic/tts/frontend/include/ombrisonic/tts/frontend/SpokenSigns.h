#pragma once
// The signs written among numbers, said in a voice's own language for the
// front ends whose number reader reads digits only (Kokoro's Mandarin and
// Japanese, Morvane's French, Spanish and Hindi): ratios, sums, "&" (also
// between letters, "R&D"), a sign before a number alone ("-41", "−41",
// "+616", "~50"),
// percentages, degrees, currency signs before or after their amount,
// versions, vulgar and slash fractions, hashtags, @mentions, IPv4 addresses
// with a port, IPv6 addresses, telephone numbers dialled abroad ("+49 30
// 1234567", each digit apart), the unit symbols "ms" and "K" (kelvin when
// set apart from its number, "77 K"; "4K" is a resolution), in a sentence
// about a game its score with a dash or a colon, said as a ratio ("2-1" ->
// "2比1", not a range), and in French thousands grouped by apostrophes
// ("3'000" as 3000). The digits
// stay for the caller's number reader, each in its place. Pure; thread-safe.

#include "ombrisonic/tts/frontend/RuvoTextNormalizer.h"

#include <string>
#include <string_view>

namespace ombrisonic::SpokenSigns {

// Mandarin: "3:1" -> "3比1", "48.1 %" -> "百分之48.1", "790 ¥" -> "790元",
// "2/5" -> "5分之2", "v2.1.3" -> "版本2点1点3", "@anna" -> "艾特anna";
// Japanese: "3:1" -> "3たい1", "8 + 4 = 12" -> "8たす4イコール12";
// Spanish, French and Hindi in their words ("2 ½" -> "2 y medio",
// "12.50 $" -> "12.50 dólares"). English and German: unchanged.
std::string speak(std::string_view text, RuvoTextNormalizer::Language language);

// Only the IPv6 addresses, IPv4 addresses with a port and "v" versions, for a
// reader whose decimal and thousands rules would take their digits apart
// first; `speak` afterwards says the rest.
std::string speakAddresses(std::string_view text, RuvoTextNormalizer::Language language);

}  // namespace ombrisonic::SpokenSigns
