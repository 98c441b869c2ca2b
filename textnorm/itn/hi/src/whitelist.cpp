/*
 * Swaps a small fixed set of spoken Hindi words, titles and the words for a half and a quarter,
 * for their short written forms. The text is split into words, and at each position the table is
 * tried from the top until an entry matches; a word without a match is copied. The pieces are then
 * joined again, so the spacing between words is not kept.
 */
#include "textnorm/itn/hi/whitelist.h"

#include "hi_text.h"

#include <array>

namespace textnorm::itn::hi::whitelist {

namespace {

struct Entry {
    std::string_view spoken;
    std::string_view written;
};

constexpr std::array<Entry, 7> kEntries = {{
    {"श्रीमान", "श्री."},
    {"श्रीमती", "स्मि."},
    {"मास्टर", "मा."},
    {"डॉक्टर", "डॉ."},
    {"कुमारी", "कु."},
    {"पाव", "१/४"},
    {"आधा", "१/२"},
}};

// Words the spoken entry takes at `start`, or 0 when it does not match.
std::size_t match_entry(const std::vector<std::string_view>& words, std::size_t start,
                        std::string_view spoken) {
    const auto parts = detail::split_words(spoken);
    // The bound is checked first, so the loop cannot index past the last word.
    if (parts.empty() || start + parts.size() > words.size()) return 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (words[start + k] != parts[k]) return 0;
    }
    return parts.size();
}

}  // namespace

std::string process(std::string_view input) {
    const auto words = detail::split_words(input);
    // Blank input goes back as it came, whitespace included.
    if (words.empty()) return std::string(input);

    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < words.size()) {
        std::size_t taken = 0;
        for (const auto& entry : kEntries) {
            taken = match_entry(words, i, entry.spoken);
            if (taken > 0) {
                pieces.emplace_back(entry.written);
                break;
            }
        }
        if (taken == 0) {
            pieces.emplace_back(words[i]);
            taken = 1;
        }
        i += taken;
    }
    return detail::join_pieces(pieces);
}

}  // namespace textnorm::itn::hi::whitelist
