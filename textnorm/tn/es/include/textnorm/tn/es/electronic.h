#pragma once
// Spanish electronic class: e-mail and web addresses spelled character by
// character in Spanish words ("arroba", "punto", "guion").
// A span with white space inside, or that starts with other than a letter or
// digit, or ends with other than a letter, digit or "/", is no address.
// Pure, thread-safe.

#include "textnorm/tn/spelled_electronic.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::es::electronic {

// The spoken address, or nothing when the trimmed span is neither an e-mail
// address nor a web address starting "http://", "https://" or "www.".
std::optional<std::string> parse(std::string_view span);

// The words this language says for the symbols, digits and web prefixes;
// tn::spell_chars, tn::speak_dotted and tn::speak_url read with them.
extern const SpelledElectronicWords WORDS;

}  // namespace textnorm::tn::es::electronic
