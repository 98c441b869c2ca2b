#pragma once
// E-mail and web addresses said the way a reader says them, before the
// grammar sees the text (it leaves them whole, and the phonemizers would drop
// "@", "/" and ":"). Pure; thread-safe.

#include <unicode/unistr.h>

namespace ombrisonic::detail {

// "jane@example.com" -> "jane at example dot com";
// "https://example.com/docs" -> "HTTPS colon slash slash example dot com slash docs"
// (scheme and "WWW" in capitals, so the phonemizers spell them letter by letter).
icu::UnicodeString speakElectronicAddresses(const icu::UnicodeString& text);

}  // namespace ombrisonic::detail
