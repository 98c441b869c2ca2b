/*
 * Finds the edges of kanji numeral runs and turns the run directly before a marker into digits.
 * The edge searches look only at single characters; whether a run is a number is decided by
 * kanji_to_number, so 二〇年 is found as a run but stays as written.
 */
#include "numeral_run.h"

#include "textnorm/itn/ja/cardinal.h"

namespace textnorm::itn::ja::detail {

std::size_t run_end(std::string_view text, std::size_t pos) {
    while (const std::size_t length = cardinal::numeral_length_at(text, pos)) pos += length;
    return pos;
}

// The bound is tested as begin + 3 because end - 3 would wrap around for an end below 3.
std::size_t run_start(std::string_view text, std::size_t begin, std::size_t end) {
    // Every numeral is 3 bytes with a lead byte, so stepping back 3 bytes at a
    // time never lands inside another character.
    while (end >= begin + 3 && cardinal::numeral_length_at(text, end - 3) == 3) end -= 3;
    return end;
}

void append_plain(std::string& out, std::string_view run) {
    if (const auto value = cardinal::kanji_to_number(run)) {
        out += std::to_string(*value);
    } else {
        out += run;
    }
}

std::string convert_before_marker(std::string_view text, std::string_view marker, KeepMarker keep) {
    // An empty marker would match at the cursor each time without moving it, and the loop would
    // not end.
    if (marker.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t cursor = 0;
    for (std::size_t at = text.find(marker); at != std::string_view::npos;
         at = text.find(marker, cursor)) {
        const std::size_t after = at + marker.size();
        if (keep != nullptr && keep(text, at)) {
            out += text.substr(cursor, after - cursor);
            cursor = after;
            continue;
        }
        const std::size_t start = run_start(text, cursor, at);
        out += text.substr(cursor, start - cursor);
        if (start < at) append_plain(out, text.substr(start, at - start));
        out += marker;
        cursor = after;
    }
    out += text.substr(cursor);
    return out;
}

}  // namespace textnorm::itn::ja::detail
