#pragma once
// Speaker slots for timed words from diarizer activity: the activity
// (frame-major, one frame per 10 ms, speakerCount values per frame) is pooled
// to 80 ms encoder rows, fitted to the transcription's row count, rare slots
// are silenced and each word takes the most active slot near its start.
// Pure functions: safe from any thread.

#include <cstddef>
#include <span>
#include <vector>

namespace ombrisonic::TranscribeLiteSpeakers {

inline constexpr std::size_t stack = 8;                  // diarizer frames per encoder row
inline constexpr double encoderFrameSeconds = 0.08;
inline constexpr float speakerActivityThreshold = 0.5f;  // strictly above counts as active
inline constexpr std::size_t minSpeakerFrames = 25;
inline constexpr std::size_t speakerSearchFrames = 12;
inline constexpr std::size_t speakerCount = 8;

// Rows of speakerCount values each, row-major.
using ActivityRows = std::vector<float>;

// ceil(frames / 8) rows, each the mean of its (up to 8) diarizer frames.
// Frames past what `probabilities` holds are not read.
ActivityRows poolSpeakerActivity(std::span<const float> probabilities, std::size_t frameCount,
                                 std::size_t speakers = speakerCount);

// Exactly `rows` rows: zeros when there are none, the last row repeated when
// short, the first rows when long.
ActivityRows fitActivityFrames(const ActivityRows& pooled, std::size_t rows, std::size_t speakers = speakerCount);

// A slot active in fewer than minSpeakerFrames rows is zeroed everywhere.
void suppressRareSpeakers(ActivityRows& rows, std::size_t speakers = speakerCount);

// One slot per word start (seconds): the nearest row within 12 rows (before,
// then after, at each distance) with a slot above the threshold decides; the
// previous word's slot (0 at first) otherwise.
std::vector<int> chooseSpeakers(std::span<const double> wordStarts, const ActivityRows& rows,
                                std::size_t speakers = speakerCount);

// Pooling, fitting, suppression and choice together for `rows` encoder rows.
std::vector<int> assignSpeakers(std::span<const double> wordStarts, std::span<const float> probabilities,
                                std::size_t frameCount, std::size_t rows, std::size_t speakers = speakerCount);

}  // namespace ombrisonic::TranscribeLiteSpeakers
