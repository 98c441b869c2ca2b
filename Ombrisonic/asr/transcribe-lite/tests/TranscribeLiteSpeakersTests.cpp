#include "ombrisonic/asr/transcribe-lite/TranscribeLiteSpeakers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace transcribe_lite_speakers_tests {

namespace Speakers = ombrisonic::TranscribeLiteSpeakers;
using Rows = Speakers::ActivityRows;
using Slots = std::vector<int>;
using Starts = std::vector<double>;

// Rows of two slots for the choice tests.
Rows twoSlotRows(const std::vector<std::pair<float, float>>& values) {
    Rows rows;
    for (const auto& [a, b] : values) {
        rows.push_back(a);
        rows.push_back(b);
    }
    return rows;
}

TEST(TranscribeLiteSpeakers, PoolingAveragesGroupsOfEightFrames) {
    // Ten frames of two slots: slot 0 counts the frame, slot 1 is constant.
    std::vector<float> probabilities;
    for (int f = 0; f < 10; ++f) {
        probabilities.push_back(static_cast<float>(f));
        probabilities.push_back(0.25f);
    }
    EXPECT_EQ(Speakers::poolSpeakerActivity(probabilities, 10, 2), (Rows{3.5f, 0.25f, 8.5f, 0.25f}));
    // A frame count beyond the values given reads only what is there.
    EXPECT_EQ(Speakers::poolSpeakerActivity(probabilities, 99, 2), (Rows{3.5f, 0.25f, 8.5f, 0.25f}));
    EXPECT_EQ(Speakers::poolSpeakerActivity(probabilities, 8, 2), (Rows{3.5f, 0.25f}));
    EXPECT_TRUE(Speakers::poolSpeakerActivity({}, 0, 2).empty());
}

TEST(TranscribeLiteSpeakers, FittingRepeatsTheLastRowOrCuts) {
    const Rows pooled{0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_EQ(Speakers::fitActivityFrames(pooled, 4, 2), (Rows{0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.4f, 0.3f, 0.4f}));
    EXPECT_EQ(Speakers::fitActivityFrames(pooled, 1, 2), (Rows{0.1f, 0.2f}));
    EXPECT_EQ(Speakers::fitActivityFrames({}, 2, 2), (Rows{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Speakers::fitActivityFrames(pooled, 0, 2).empty());
}

TEST(TranscribeLiteSpeakers, SlotsActiveInFewerThanTwentyFiveRowsAreSilenced) {
    // Slot 0 above 0.5 in 24 rows, slot 1 in 25, slot 2 at exactly 0.5 everywhere.
    Rows rows;
    for (int r = 0; r < 40; ++r) {
        rows.push_back(r < 24 ? 0.9f : 0.1f);
        rows.push_back(r < 25 ? 0.8f : 0.2f);
        rows.push_back(0.5f);
    }
    Speakers::suppressRareSpeakers(rows, 3);
    for (int r = 0; r < 40; ++r) {
        EXPECT_EQ(rows[r * 3 + 0], 0.0f);
        EXPECT_EQ(rows[r * 3 + 1], r < 25 ? 0.8f : 0.2f);
        EXPECT_EQ(rows[r * 3 + 2], 0.0f);
    }
}

TEST(TranscribeLiteSpeakers, ChoiceLooksOutwardFromTheWordStart) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 30 rows of silence with slot 1 active at row 5 and slot 0 at row 9.
    std::vector<std::pair<float, float>> values(30, {0.0f, 0.0f});
    values[5] = {0.0f, 0.9f};
    values[9] = {0.7f, 0.0f};
    const Rows rows = twoSlotRows(values);
    struct Case {
        Starts starts;
        Slots expected;
    };
    const Case cases[] = {
        {{0.40}, {1}},        // row 5 itself
        {{0.56}, {1}},        // row 7: rows 5 and 9 are both two away, the earlier wins
        {{0.64}, {0}},        // row 8: row 9 is nearer
        {{2.00}, {0}},        // row 25: row 9 is 16 away, nothing within 12, first word takes 0
        {{0.40, 2.00}, {1, 1}},  // a word without a candidate repeats the previous slot
        {{99.0}, {0}},        // past the last row: the last row (29), nothing near, slot 0
        {{-1.0, nan}, {1, 1}},  // negative and NaN starts read row 0: row 5 within reach
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Speakers::chooseSpeakers(c.starts, rows, 2), c.expected);

    // Equal activity in one row goes to the lower slot.
    EXPECT_EQ(Speakers::chooseSpeakers(Starts{0.0}, twoSlotRows({{0.8f, 0.8f}}), 2), (Slots{0}));
    // A start past the last row uses the last row.
    EXPECT_EQ(Speakers::chooseSpeakers(Starts{50.0}, twoSlotRows({{0.0f, 0.0f}, {0.0f, 0.6f}}), 2), (Slots{1}));
}

TEST(TranscribeLiteSpeakers, NoDiarizerFramesGiveSlotZeroEverywhere) {
    EXPECT_EQ(Speakers::assignSpeakers(Starts{0.0, 1.0, 2.0}, {}, 0, 40), (Slots{0, 0, 0}));
}

TEST(TranscribeLiteSpeakers, AssignmentPoolsFitsSuppressesAndChooses) {
    // 8 slots; slot 3 active for the first 30 rows, slot 6 for the next 30
    // rows, slot 1 in a blip of 2 rows inside slot 6's stretch; 470 frames
    // (59 rows) fitted to 60 rows.
    constexpr std::size_t frames = 470;
    std::vector<float> probabilities(frames * 8, 0.0f);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t row = f / 8;
        probabilities[f * 8 + (row < 30 ? 3 : 6)] = 0.9f;
        if (row == 40 || row == 41) probabilities[f * 8 + 1] = 1.0f;
    }
    EXPECT_EQ(Speakers::assignSpeakers(Starts{0.0, 1.0, 3.3, 4.8, 40.0}, probabilities, frames, 60),
              (Slots{3, 3, 6, 6, 6}));
}

}  // namespace transcribe_lite_speakers_tests
