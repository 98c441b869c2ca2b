/*
 * Looks up a trimmed span in a fixed table of abbreviations and returns its Japanese reading.
 */
#include "textnorm/tn/ja/whitelist.h"

namespace textnorm::tn::ja::whitelist {

namespace {

// Spellings with and without the dot are separate rows, so a changed reading has to be changed in
// both.
constexpr WordRow kRows[] = {
    {"Dr.", "dokutaa"},
    {"Dr", "dokutaa"},
    {"Mr.", "misutaa"},
    {"Mr", "misutaa"},
    {"Mrs.", "misizu"},
    {"Mrs", "misizu"},
    {"Ms.", "mizu"},
    {"Ms", "mizu"},
    {"Prof.", "kyouju"},
    {"St.", "seinto"},
    {"Jr.", "junia"},
    {"Sr.", "shinia"},
    {"etc.", "nado"},
    {"vs.", "tai"},
    {"vs", "tai"},
    {"No.", "bangou"},
    {"Inc.", "kabushiki gaisha"},
    {"Ltd.", "yuugen gaisha"},
    {"Co.", "gaisha"},
};
// Adding or removing a row stops the build until this count is updated.
static_assert(std::size(kRows) == 19);

}  // namespace

const WordTable WHITELIST{kRows};

std::optional<std::string> parse(std::string_view span) {
    return lookup_trimmed(WHITELIST, span);
}

}  // namespace textnorm::tn::ja::whitelist
