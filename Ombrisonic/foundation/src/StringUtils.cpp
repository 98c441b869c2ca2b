/*
 * Measures edit distance over NFC grapheme clusters, so composed and decomposed spellings of a
 * letter compare equal.
 */
#include "ombrisonic/foundation/StringUtils.h"

#include "Graphemes.h"

namespace ombrisonic::StringUtils {

std::size_t levenshteinDistance(std::string_view first, std::string_view second) {
    return levenshteinDistance(detail::nfcGraphemeClusters(first), detail::nfcGraphemeClusters(second));
}

}  // namespace ombrisonic::StringUtils
