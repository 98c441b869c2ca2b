#pragma once
// Numeral runs (maximal sequences of kanji numeral characters) and the
// "numerals before a marker" rewrite several Japanese rewriters share.
// Offsets are bytes into UTF-8 text; every function is linear in what it scans.

#include <cstddef>
#include <string>
#include <string_view>

namespace textnorm::itn::ja::detail {

// End of the numeral run starting at `pos` (`pos` itself when none does).
std::size_t run_end(std::string_view text, std::size_t pos);

// Start of the numeral run ending at `end`, never before `begin`.
std::size_t run_start(std::string_view text, std::size_t begin, std::size_t end);

// Appends the run's value in plain digits, or the run itself when it does not parse.
void append_plain(std::string& out, std::string_view run);

// Occurrence of a marker that is copied unchanged with the text before it.
using KeepMarker = bool (*)(std::string_view text, std::size_t marker_pos);

// Each non-overlapping `marker`, left to right: the numeral run at the end of
// the text since the previous marker becomes plain digits (append_plain).
std::string convert_before_marker(std::string_view text, std::string_view marker,
                                  KeepMarker keep = nullptr);

}  // namespace textnorm::itn::ja::detail
