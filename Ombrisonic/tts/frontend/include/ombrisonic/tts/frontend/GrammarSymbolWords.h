#pragma once
// The Spanish and French text step of a voice: the written forms the grammar
// leaves as signs (addresses with ports, IPv6, versions, vulgar and slash
// fractions, hashtags, @mentions, "&", sums, currency signs glued to their
// amount, a game's score with a dash or a colon that makes no clock time:
// "2-1", "98:95") said in words before it runs, their digits left for it to read;
// a currency sign it left after an amount it read becomes the currency's
// name, and the digits it left glued to letters ("A4", "MP3") are read apart
// from them. Pure; thread-safe.

#include "ombrisonic/tts/frontend/RuvoTextNormalizer.h"

#include <string>
#include <string_view>

namespace ombrisonic::GrammarSymbolWords {

// Spanish: "v2.1.3" -> "versión 2 punto 1 punto 3", "192.168.0.1:8080" ->
// "192 punto 168 punto 0 punto 1 puerto 8080", "2 ½" -> "2 y medio", "2/5"
// -> "2 quintos", "#Linux" -> "hashtag Linux", "@anna" -> "arroba anna",
// "3+4=7" -> "3 más 4 igual a 7", each then read by the grammar, "MP3" ->
// "MP tres" after it; French the
// same in its words. Other languages: the grammar alone. Never fails.
std::string normalize(std::string_view text, RuvoTextNormalizer::Language language,
                      const GrammarCall& grammar = ruvoGrammarCall);

}  // namespace ombrisonic::GrammarSymbolWords
