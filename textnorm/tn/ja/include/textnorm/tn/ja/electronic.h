#pragma once
// Japanese electronic class: e-mail and web addresses spelled character by
// character in romaji ("atto", "dotto", "haifen").
// Any first or last character is accepted and the speller drops what it
// cannot say; a span with white space inside is refused, so the words around
// an address are never swallowed.
// Pure, thread-safe.

#include "textnorm/tn/spelled_electronic.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::ja::electronic {

// The spoken address, or nothing when the trimmed span is neither an e-mail
// address nor a web address starting "http://", "https://" or "www.".
std::optional<std::string> parse(std::string_view span);

// The words this language says for the symbols, digits and web prefixes;
// tn::spell_chars, tn::speak_dotted and tn::speak_url read with them.
extern const SpelledElectronicWords WORDS;

}  // namespace textnorm::tn::ja::electronic
