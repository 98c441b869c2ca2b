#pragma once
// Whether "30s" are seconds or a decade, by the words around them, as the
// text normalizer's English rules decide it: after "the", "early", "her"...
// a decade or an age; after "wait", "rest", "hold"... or before "between",
// "ago", "then"... seconds; after "for" and "in", seconds only before such a
// word or at the end. Pure; thread-safe.

#include <string_view>

namespace ombrisonic::SecondsOrDecade {

// "30s" with one to nine tens and no other digit: the form this decides for.
bool isTensWithS(std::string_view word);

// The words before and after "N0s" as written (empty at either end of the
// text; marks glued to them are ignored): true when they make it seconds.
bool readsAsSeconds(std::string_view wordBefore, std::string_view wordAfter);

}  // namespace ombrisonic::SecondsOrDecade
