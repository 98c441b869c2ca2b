/*
 * Collects output scalars and tidies the end of the text as punctuation arrives, so no later pass
 * is needed for it. appendText and ensureSpace write through appendScalar, which gives whole
 * strings the same cleanup as single scalars. The Unicode whitespace test here decides what counts
 * as a gap for the chunker and the normalizer too.
 */
#include "TreskoOutput.h"

#include <unicode/uchar.h>

namespace ombrisonic::detail {
namespace {

bool isRemovableMark(char32_t c) {
    switch (c) {
        case U'!': case U'(': case U')': case U'*': case U',': case U'-': case U'.': case U'/': case U':':
        case U';': case U'<': case U'=': case U'>': case U'?': case U'[': case U'\\': case U']': case U'^':
        case U'_': case U'`': case U'{': case U'|': case U'}': case U'~':
            return true;
        default:
            return false;
    }
}

}  // namespace

bool isTreskoWhitespace(char32_t scalar) {
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE) != 0;
}

void TreskoOutput::appendScalar(char32_t scalar) {
    if (scalar == U'.' || scalar == U',') {
        // Works back to the last thing worth keeping: "wait (" plus "." gives "wait.", and a
        // second "." replaces the first.
        while (!scalars.empty()) {
            const char32_t last = scalars.back();
            bool removable = isTreskoWhitespace(last) || isRemovableMark(last);
            // "5$" keeps its sign before a comma, while "US$" loses it.
            if (last == U'$') {
                // A "$" after a digit belongs to an amount.
                const bool afterDigit = scalars.size() >= 2 && scalars[scalars.size() - 2] >= U'0' &&
                                        scalars[scalars.size() - 2] <= U'9';
                removable = !afterDigit;
            }
            if (!removable) break;
            scalars.pop_back();
        }
    }
    scalars.push_back(scalar);
}

void TreskoOutput::appendText(std::u32string_view text) {
    for (const char32_t c : text) appendScalar(c);
}

void TreskoOutput::ensureSpace() {
    if (scalars.empty() || isTreskoWhitespace(scalars.back())) return;
    appendScalar(U' ');
}

void TreskoOutput::trimTrailingWhitespace() {
    while (!scalars.empty() && isTreskoWhitespace(scalars.back())) scalars.pop_back();
}

}  // namespace ombrisonic::detail
