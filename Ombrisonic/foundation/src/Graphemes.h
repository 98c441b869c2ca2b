#pragma once
// User-perceived characters of a UTF-8 text, compared the way the platform
// compares characters: by canonical equivalence.

#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::detail {

// The extended grapheme clusters of the text's NFC form, each as UTF-8, so
// that canonically equivalent characters compare equal as strings. Malformed
// bytes become U+FFFD.
std::vector<std::string> nfcGraphemeClusters(std::string_view text);

}  // namespace ombrisonic::detail
