/*
 * Maps a fixed set of English titles and abbreviations to pinyin through a shared table lookup
 * that trims the span.
 */
#include "textnorm/tn/zh/whitelist.h"

namespace textnorm::tn::zh::whitelist {

namespace {

constexpr WordRow kRows[] = {
    {"Dr.", "boshi"},
    {"Dr", "boshi"},
    {"Mr.", "xiansheng"},
    {"Mr", "xiansheng"},
    {"Mrs.", "taitai"},
    {"Mrs", "taitai"},
    {"Ms.", "nvshi"},
    {"Ms", "nvshi"},
    {"Prof.", "jiaoshou"},
    {"St.", "sheng"},
    {"Jr.", "xiao"},
    {"Sr.", "lao"},
    {"etc.", "deng deng"},
    {"vs.", "dui"},
    {"vs", "dui"},
    {"No.", "hao"},
    {"Inc.", "gongsi"},
    {"Co.", "gongsi"},
    {"Ltd.", "youxian gongsi"},
};
// Adding or removing a row means changing this count too, so a row lost by accident stops the
// build.
static_assert(std::size(kRows) == 19);

}  // namespace

const WordTable WHITELIST{kRows};

std::optional<std::string> parse(std::string_view span) {
    return lookup_trimmed(WHITELIST, span);
}

}  // namespace textnorm::tn::zh::whitelist
