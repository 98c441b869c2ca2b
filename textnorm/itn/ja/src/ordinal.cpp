/*
 * Writes ordinal numbers in plain digits, first the numerals before 番目, then those after 第. In
 * 第三番目 the first pass already gives 第3番目, which the second leaves alone.
 */
#include "textnorm/itn/ja/ordinal.h"

#include "numeral_run.h"

namespace textnorm::itn::ja::ordinal {

namespace {

constexpr std::string_view kPrefix = "第";

std::string convert_after_prefix(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t cursor = 0;
    for (std::size_t at = text.find(kPrefix); at != std::string_view::npos;
         at = text.find(kPrefix, cursor)) {
        const std::size_t run_begin = at + kPrefix.size();
        const std::size_t run_end = detail::run_end(text, run_begin);
        out += text.substr(cursor, run_begin - cursor);
        if (run_begin < run_end) detail::append_plain(out, text.substr(run_begin, run_end - run_begin));
        // With no numeral after 第, run_end equals run_begin, so the search resumes right behind
        // the prefix.
        cursor = run_end;
    }
    out += text.substr(cursor);
    return out;
}

}  // namespace

std::string process(std::string_view text) {
    return convert_after_prefix(detail::convert_before_marker(text, "番目"));
}

}  // namespace textnorm::itn::ja::ordinal
