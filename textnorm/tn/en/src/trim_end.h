#pragma once
// The slice without Unicode white space at its end; the start is kept.

#include "textnorm/text_util.h"

#include <string_view>

namespace textnorm::tn::en::detail {

inline std::string_view trim_end(std::string_view s) {
    const auto cps = text::code_points(s);
    std::size_t end = s.size();
    for (auto it = cps.rbegin(); it != cps.rend() && text::is_white_space(it->cp); ++it) end = it->offset;
    return s.substr(0, end);
}

}  // namespace textnorm::tn::en::detail
