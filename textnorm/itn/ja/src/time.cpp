#include "textnorm/itn/ja/time.h"

#include "numeral_run.h"

namespace textnorm::itn::ja::time {

namespace {

bool is_fraction_marker(std::string_view text, std::size_t at) {
    return text.substr(at + std::string_view("分").size()).starts_with("の");
}

}  // namespace

std::string process(std::string_view text) {
    // A lone "零" reads as 0 like any other numeral.
    const std::string hours = detail::convert_before_marker(text, "時");
    return detail::convert_before_marker(hours, "分", is_fraction_marker);
}

}  // namespace textnorm::itn::ja::time
