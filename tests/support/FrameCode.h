#pragma once
// Writes token decisions into 16 kHz audio for the fixture model sets
// (tests/fixtures/asr): encoder frame f, value j (j < 128) is sample 1280f + j,
// and the fixture joint network reads its decision from the frame's first values:
//   e[0] = (token + 1) / 16384, 0 meaning the blank;  e[1] = duration bin / 16384;
//   e[2] = token probability;  top-K: e[0], e[3], e[4] are the ids (same code),
//   e[5], e[6], e[7] their logits.
// Codes k / 16384 are exact in float and in 16-bit WAV; the probability and
// logits are plain floats (pick multiples of 1/32768 when writing a WAV).
#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace asrtest {

inline constexpr std::size_t kSamplesPerFrame = 1280;  // 80 ms at 16 kHz
inline constexpr float kCodeScale = 16384.0f;
inline constexpr int kBlank = -1;  // stands for the version's blank id

struct CodedFrame {
    int token = kBlank;
    int durationBin = 0;
    float probability = 1.0f;
    // Second and third top-K candidates (kBlank for the blank) and the three logits.
    std::array<int, 2> alternatives{kBlank, kBlank};
    std::array<float, 3> logits{0.0f, 0.0f, 0.0f};
};

// The code of a token id (or kBlank) as written into e[0], e[3] and e[4].
inline float tokenCode(int token) {
    if (token < kBlank || token + 1 >= static_cast<int>(kCodeScale)) throw std::out_of_range("token outside the code");
    return static_cast<float>(token + 1) / kCodeScale;
}

// The eight leading values of one frame.
inline std::array<float, 8> frameValues(const CodedFrame& frame) {
    return {tokenCode(frame.token),
            static_cast<float>(frame.durationBin) / kCodeScale,
            frame.probability,
            tokenCode(frame.alternatives[0]),
            tokenCode(frame.alternatives[1]),
            frame.logits[0],
            frame.logits[1],
            frame.logits[2]};
}

// Writes frame `index` into `samples`, growing them to hold it.
inline void writeFrame(std::vector<float>& samples, std::size_t index, const CodedFrame& frame) {
    const std::size_t start = index * kSamplesPerFrame;
    if (samples.size() < start + kSamplesPerFrame) samples.resize(start + kSamplesPerFrame, 0.0f);
    const auto values = frameValues(frame);
    std::copy(values.begin(), values.end(), samples.begin() + static_cast<std::ptrdiff_t>(start));
}

// Samples holding the frames in order, zero elsewhere; at least `minimumSamples` long.
inline std::vector<float> encodeFrames(const std::vector<CodedFrame>& frames, std::size_t minimumSamples = 0) {
    std::vector<float> samples(std::max(minimumSamples, frames.size() * kSamplesPerFrame), 0.0f);
    for (std::size_t i = 0; i < frames.size(); ++i) writeFrame(samples, i, frames[i]);
    return samples;
}

// Three tokens at frames 3, 4 and 6 with durations 1, 2 and 1 and
// probabilities 0.9, 0.8 and 1.0; seven frames in all.
inline std::vector<CodedFrame> threeTokenFrames(const std::vector<int>& tokens) {
    std::vector<CodedFrame> frames(7);
    frames[3] = {tokens.at(0), 1, 0.9F};
    frames[4] = {tokens.at(1), 2, 0.8F};  // advances two frames
    frames[6] = {tokens.at(2), 1, 1.0F};
    return frames;
}

// The same frames as an encoder output of shape [1, hidden, frames.size()]
// (hidden-major, as the encoder gives it), for tests that skip the front end.
inline std::vector<float> encoderValues(const std::vector<CodedFrame>& frames, std::size_t hidden) {
    const std::size_t count = frames.size();
    std::vector<float> values(hidden * count, 0.0f);
    for (std::size_t f = 0; f < count; ++f) {
        const auto head = frameValues(frames[f]);
        for (std::size_t j = 0; j < head.size() && j < hidden; ++j) values[j * count + f] = head[j];
    }
    return values;
}

// One second holding tokens 10 and 11, which the fixture sets' vocabulary
// reads as "hello world".
inline std::vector<float> helloWorldSamples() {
    std::vector<CodedFrame> frames(6);
    frames[2] = {10, 1, 0.9F};
    frames[3] = {11, 1, 0.9F};
    return encodeFrames(frames, 16000);
}

// `windows` coded windows of `windowSamples` each, laid end to end: a token
// every fourth frame (a word), ids cycling through 1..11. With `speechLike`,
// energy the front end does not read fills the frames of two words out of
// three, so the quiet-frame search sees speech with pauses.
inline std::vector<float> codedWindows(std::size_t windows, std::size_t windowSamples, bool speechLike) {
    const std::size_t windowFrames = windowSamples / kSamplesPerFrame;
    std::vector<float> audio;
    for (std::size_t w = 0; w < windows; ++w) {
        std::vector<CodedFrame> frames(windowFrames);
        for (std::size_t f = 2; f + 2 < frames.size(); f += 4) {
            frames[f] = {static_cast<int>(1 + (f / 4 + w) % 11), 1, 0.9F};
        }
        std::vector<float> window = encodeFrames(frames, windowSamples);
        for (std::size_t f = 0; speechLike && f < windowFrames; ++f) {
            if ((f / 4) % 3 == 2) continue;
            float* frame = window.data() + f * kSamplesPerFrame;
            for (std::size_t j = 128; j < kSamplesPerFrame; ++j) {
                frame[j] = 0.05F * static_cast<float>((j * 7 + f * 13) % 17) / 16.0F * (j % 2 == 0 ? 1.0F : -1.0F);
            }
        }
        audio.insert(audio.end(), window.begin(), window.end());
    }
    return audio;
}

}  // namespace asrtest
