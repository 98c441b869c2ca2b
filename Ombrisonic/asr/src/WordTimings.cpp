/*
 * Merges token timings into word timings in one pass. A marked or space-led token closes the
 * current word and opens the next, and other tokens extend it, so a word runs from its first
 * token's start to its last token's end.
 */
#include "ombrisonic/asr/WordTimings.h"

#include <string_view>

namespace ombrisonic {
namespace {

constexpr std::string_view kTimingWordMarker = "\xE2\x96\x81";  // U+2581 in UTF-8

std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<WordTiming> buildWordTimings(std::span<const TokenTiming> tokenTimings) {
    std::vector<WordTiming> words;
    std::string current;
    double start = 0;
    double end = 0;

    // Words left empty by trimming are dropped. The buffer is not cleared here, because the
    // caller's next assign replaces it.
    const auto close = [&] {
        const auto trimmed = trimSpacesAndTabs(current);
        if (!trimmed.empty()) words.push_back(WordTiming{std::string(trimmed), start, end});
    };

    for (const auto& timing : tokenTimings) {
        const std::string_view text = timing.token;
        // Skipped tokens neither split a word nor move its end time.
        if (text.empty() || text == "<blank>" || text == "<pad>") continue;
        const bool marked = text.starts_with(kTimingWordMarker);
        if (marked || text.front() == ' ') {
            close();
            current.assign(text.substr(marked ? kTimingWordMarker.size() : 1));
            start = timing.startTime;
            end = timing.endTime;
        } else if (!current.empty()) {
            current.append(text);
            end = timing.endTime;
        } else {
            // Reached by an unmarked first token or after a lone marker; in the latter case the
            // word starts at this token's time, not the marker's.
            current.assign(text);
            start = timing.startTime;
            end = timing.endTime;
        }
    }
    // No later token closes the last word, so it is flushed here.
    close();
    return words;
}

}  // namespace ombrisonic
