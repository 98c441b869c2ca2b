#pragma once
// Encoder outputs written in the fixture frame code, and the fixture
// prediction and joint networks, for the decoder tests.
//
// Frame code: e[0] = (token + 1) / 16384 (0 = blank), e[1] = duration bin / 16384,
// e[2] = token probability; top-K: ids from e[0], e[3], e[4], logits e[5], e[6], e[7].

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ombrisonic/asr/ASRError.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"
#include <TestSupport.h>

namespace ombrisonic::tdttest {

inline constexpr int kBlank = -1;  // written as code 0: the joint answers its blank id
inline constexpr float kCodeScale = 16384.0f;

struct Frame {
    int token = kBlank;
    int bin = 0;
    float prob = 0.9f;
    std::array<int, 2> alternatives{kBlank, kBlank};
    std::array<float, 3> logits{0, 0, 0};
};

inline Frame tok(int token, int bin, float prob = 0.9f) { return Frame{token, bin, prob, {kBlank, kBlank}, {0, 0, 0}}; }
inline Frame blank(int bin = 0) { return Frame{kBlank, bin, 0.5f, {kBlank, kBlank}, {0, 0, 0}}; }

inline float tokenCode(int token) { return token < 0 ? 0.0f : static_cast<float>(token + 1) / kCodeScale; }

// Float32 [1, hidden, T] (or [1, T, hidden] when timeMajor), frame f holding frames[f].
inline std::shared_ptr<platform::ml::MultiArray> encoderOutput(const std::vector<Frame>& frames,
                                                               std::int64_t hidden = 1024, bool timeMajor = false) {
    const auto count = static_cast<std::int64_t>(frames.size());
    auto array = std::make_shared<platform::ml::MultiArray>(
        timeMajor ? std::vector<std::int64_t>{1, count, hidden} : std::vector<std::int64_t>{1, hidden, count},
        platform::ml::DataType::float32);
    for (std::int64_t f = 0; f < count; ++f) {
        const Frame& frame = frames[static_cast<std::size_t>(f)];
        const float values[8] = {tokenCode(frame.token),
                                 static_cast<float>(frame.bin) / kCodeScale,
                                 frame.prob,
                                 tokenCode(frame.alternatives[0]),
                                 tokenCode(frame.alternatives[1]),
                                 frame.logits[0],
                                 frame.logits[1],
                                 frame.logits[2]};
        for (std::int64_t j = 0; j < 8; ++j) {
            if (timeMajor) {
                array->setValue({0, f, j}, values[j]);
            } else {
                array->setValue({0, j, f}, values[j]);
            }
        }
    }
    return array;
}

inline std::shared_ptr<platform::ml::Model> loadNet(const std::string& name) {
    return platform::ml::Model::load(tvtest::fixturePath("asr/nets/" + name));
}

// The message an ASRError processingFailed carries, or "" for another failure.
template <typename F>
std::string processingFailure(F&& call) {
    try {
        call();
    } catch (const ASRError& error) {
        return error.code() == ASRError::Code::processingFailed ? error.detail().value_or("") : "";
    }
    return "";
}

}  // namespace ombrisonic::tdttest
