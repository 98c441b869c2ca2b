#pragma once

#include <unicode/parseerr.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace textnorm::tn {

// A pattern compiled once for a pass's lifetime; null when it does not
// compile, so the pass leaves the text as it is.
inline std::unique_ptr<icu::RegexPattern> compile_pattern(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, error, status));
    return U_SUCCESS(status) ? std::move(compiled) : nullptr;
}

}  // namespace textnorm::tn
