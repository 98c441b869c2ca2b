/*
 * Rewrites numeral runs directly after 第; runs the ordinal formatter declines stay.
 */
#include "textnorm/itn/zh/ordinal.h"

#include "numerals.h"

namespace textnorm::itn::zh::ordinal {

std::string process(std::string_view text) {
    return detail::rewrite_numeral_runs(text, U'第', detail::format_ordinal_chars);
}

}  // namespace textnorm::itn::zh::ordinal
