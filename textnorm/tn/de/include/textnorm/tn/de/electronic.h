#pragma once
// German electronic class: e-mail addresses and web addresses that begin with
// "http://", "https://" or "www.", spelled letter by letter with German words
// for digits and punctuation. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::de::electronic {

// One piece of an address: ASCII letters lower-cased, digits and ":", "_",
// "~", "-", "/" as German words, everything else dropped; joined by spaces.
std::string spell_label(std::string_view text);

// The labels between full stops spelled and joined by " Punkt ".
std::string speak_host(std::string_view text);

// The scheme ("http", "https") as spoken words, then the host.
std::string speak_url(std::string_view text);

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::de::electronic
