#include "textnorm/itn/zh/ordinal.h"

#include "numerals.h"
#include "zh_text.h"

namespace textnorm::itn::zh::ordinal {

std::string process(std::string_view text) {
    const detail::Chars chars = detail::decode(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (chars[i] != U'第') {
            ++i;
            continue;
        }
        const std::size_t first = i + 1;
        const std::size_t end = detail::numeral_run_end(chars, first);
        if (end > first) {
            if (auto written = detail::format_ordinal_chars(chars.view(first, end))) {
                out.append(chars.bytes(text, copied, first));
                out.append(*written);
                copied = end;
            }
        }
        i = end;
    }
    out.append(chars.bytes(text, copied, chars.size()));
    return out;
}

}  // namespace textnorm::itn::zh::ordinal
