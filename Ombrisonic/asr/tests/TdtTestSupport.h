#pragma once
// Encoder outputs written in the fixture frame code, and the fixture
// prediction and joint networks, for the decoder tests.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FrameCode.h"
#include "ombrisonic/asr/ASRError.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <TestSupport.h>

namespace ombrisonic::tdttest {

using asrtest::kBlank;
using Frame = asrtest::CodedFrame;

inline Frame tok(int token, int bin, float prob = 0.9f) { return Frame{token, bin, prob, {kBlank, kBlank}, {0, 0, 0}}; }
inline Frame blank(int bin = 0) { return Frame{kBlank, bin, 0.5f, {kBlank, kBlank}, {0, 0, 0}}; }

// Float32 [1, hidden, T] (or [1, T, hidden] when timeMajor), frame f holding frames[f].
inline std::shared_ptr<platform::ml::MultiArray> encoderOutput(const std::vector<Frame>& frames,
                                                               std::int64_t hidden = 1024, bool timeMajor = false) {
    const auto count = static_cast<std::int64_t>(frames.size());
    auto array = std::make_shared<platform::ml::MultiArray>(
        timeMajor ? std::vector<std::int64_t>{1, count, hidden} : std::vector<std::int64_t>{1, hidden, count},
        platform::ml::DataType::float32);
    for (std::int64_t f = 0; f < count; ++f) {
        const Frame& frame = frames[static_cast<std::size_t>(f)];
        const auto values = asrtest::frameValues(frame);
        for (std::int64_t j = 0; j < static_cast<std::int64_t>(values.size()); ++j) {
            const float value = values[static_cast<std::size_t>(j)];
            if (timeMajor) {
                array->setValue({0, f, j}, value);
            } else {
                array->setValue({0, j, f}, value);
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
