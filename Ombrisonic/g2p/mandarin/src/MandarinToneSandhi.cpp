/*
 * Changes the tone numbers of a syllable list in place according to the Mandarin rules for bu, yi
 * and successive third tones. The plain variant treats the list as one stretch. The other variant
 * takes word ranges and part-of-speech tags: it applies the third-tone rule inside words first and
 * then across neighbouring words, and it spares some bu and yi cases. Both go left to right and
 * look at the following syllable before it has been changed itself.
 */
#include "ombrisonic/g2p/mandarin/MandarinToneSandhi.h"

#include <algorithm>
#include <optional>

namespace ombrisonic {

namespace {

using SandhiSyllables = std::vector<MandarinPinyinNormalizer::Syllable>;

// Every syllable of a maximal run of two or more third tones in [begin, end) but the last becomes tone 2.
void raiseThirdToneRuns(SandhiSyllables& syllables, std::size_t begin, std::size_t end) {
    std::size_t i = begin;
    while (i < end) {
        if (syllables[i].tone != 3) {
            ++i;
            continue;
        }
        std::size_t runEnd = i;
        while (runEnd < end && syllables[runEnd].tone == 3) ++runEnd;
        // The last syllable of the run keeps tone 3, so 3 3 3 becomes 2 2 3 and a single 3 stays
        // as it is.
        for (std::size_t k = i; k + 1 < runEnd; ++k) syllables[k].tone = 2;
        i = runEnd;
    }
}

// 一 before tones 1-3 reads 4, before 4 reads 2; other tones leave it.
std::optional<std::int64_t> yiToneBefore(std::int64_t nextTone) {
    if (nextTone >= 1 && nextTone <= 3) return 4;
    if (nextTone == 4) return 2;
    return std::nullopt;
}

}  // namespace

void MandarinToneSandhi::apply(SandhiSyllables& syllables) {
    if (syllables.size() < 2) return;
    for (std::size_t i = 1; i < syllables.size(); ++i) {
        auto& previous = syllables[i - 1];
        const auto nextTone = syllables[i].tone;
        // "bu4 shi4" becomes "bu2 shi4".
        if (previous.base == "bu" && previous.tone == 4 && nextTone == 4) {
            previous.tone = 2;
        } else if (previous.base == "yi" && previous.tone == 1) {
            // The next tone is still the original one here. For yi1 yi1 followed by tone 4, the
            // first yi sees tone 1 and becomes 4, then the second sees tone 4 and becomes 2.
            if (const auto tone = yiToneBefore(nextTone)) previous.tone = *tone;
        }
    }
    raiseThirdToneRuns(syllables, 0, syllables.size());
}

// tags is matched to words by index, and a word without a tag is treated as no numeral. The words
// must come in text order, because the last pass pairs neighbours in the list.
void MandarinToneSandhiPOS::apply(SandhiSyllables& syllables, const std::vector<WordRange>& words,
                                  const std::vector<std::string>& tags) {
    const std::size_t count = syllables.size();
    if (count < 2) return;
    // Ranges clipped to the list; a range that lies wholly outside becomes empty.
    std::vector<WordRange> ranges;
    ranges.reserve(words.size());
    for (const auto& [begin, end] : words) {
        // With 5 syllables, the range 4 to 8 becomes 4 to 5, and 7 to 9 becomes the empty range 5
        // to 5.
        const auto clippedEnd = std::min(end, count);
        ranges.emplace_back(std::min(begin, clippedEnd), clippedEnd);
    }
    // Syllables that no word covers keep no value; where ranges overlap, the later word wins.
    std::vector<std::optional<std::size_t>> wordOf(count);
    for (std::size_t w = 0; w < ranges.size(); ++w) {
        for (std::size_t i = ranges[w].first; i < ranges[w].second; ++i) wordOf[i] = w;
    }
    const auto isOneSyllableNumeral = [&](std::size_t i) {
        if (!wordOf[i]) return false;
        const auto w = *wordOf[i];
        // The length is the word's own range as given, not its clipped one.
        const bool oneSyllable = words[w].second > words[w].first && words[w].second - words[w].first == 1;
        return oneSyllable && w < tags.size() && tags[w] == "m";
    };
    for (std::size_t i = 0; i + 1 < count; ++i) {
        auto& current = syllables[i];
        const auto& next = syllables[i + 1];
        if (current.base == "bu" && current.tone == 4 && next.tone == 4) {
            // In an A-bu-A question such as "shi4 bu4 shi4" bu keeps tone 4. The bases on both
            // sides are compared, not their tones.
            const bool aBuA = i > 0 && syllables[i - 1].base == next.base;
            if (!aBuA) current.tone = 2;
        } else if (current.base == "yi" && current.tone == 1) {
            // A yi that is a whole word tagged "m" is read as a number and keeps tone 1.
            if (isOneSyllableNumeral(i)) continue;
            if (const auto tone = yiToneBefore(next.tone)) current.tone = *tone;
        }
    }
    // Words come before word boundaries, and the order shows in the result: tones 3 | 3 3 become 3
    // | 2 3 here, after which the boundary no longer joins two third tones. Treating the list as
    // one run would give 2 2 3.
    for (const auto& [begin, end] : ranges) raiseThirdToneRuns(syllables, begin, end);
    if (ranges.size() < 2) return;
    for (std::size_t w = 0; w + 1 < ranges.size(); ++w) {
        const auto& earlier = ranges[w];
        const auto& later = ranges[w + 1];
        // An empty range has no last syllable, and second - 1 would wrap when it ends at 0.
        if (earlier.first >= earlier.second || later.first >= later.second) continue;
        auto& last = syllables[earlier.second - 1];
        // Tones 3 3 | 3 reach this point as 2 3 | 3 and become 2 2 | 3.
        if (last.tone == 3 && syllables[later.first].tone == 3) last.tone = 2;
    }
}

}  // namespace ombrisonic
