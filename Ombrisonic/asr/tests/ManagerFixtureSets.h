#pragma once
// Loads the committed fixture model sets (tests/fixtures/asr) for the recognizer tests.

#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "platform/ml/Model.h"
#include "TestSupport.h"

#include <memory>
#include <string>

namespace managertest {

inline ombrisonic::AsrModels loadFixtureSet(const std::string& folder, ombrisonic::AsrModelVersion version) {
    return ombrisonic::AsrModels::loadLocal(tvtest::fixturePath("asr/" + folder), version);
}

// The ultra set: its short vocabulary fails the local loader's coverage check,
// so it is assembled here, with its two fixed-length encoder functions.
inline ombrisonic::AsrModels loadUltraSetWithLadder() {
    using platform::ml::Model;
    const auto folder = tvtest::fixturePath("asr/parakeet-ultra");
    const auto function = [&](const char* name) {
        platform::ml::ModelConfiguration configuration;
        configuration.functionName = name;
        return Model::load(folder / "Encoder.onnx", configuration);
    };
    std::vector<ombrisonic::EncoderLadderFunction> ladder{{5.0, 501, function("enc_5000ms")},
                                                          {15.0, 1501, function("enc_15000ms")}};
    return ombrisonic::AsrModels(Model::load(folder / "Encoder.onnx"), Model::load(folder / "Preprocessor.onnx"),
                                 Model::load(folder / "Decoder.onnx"), Model::load(folder / "JointDecisionv3.onnx"),
                                 nullptr, std::move(ladder), platform::ml::ModelConfiguration{},
                                 ombrisonic::AsrModels::parseVocabulary(folder / "parakeet_vocab.json"),
                                 ombrisonic::AsrModelVersion::ultra);
}

inline std::shared_ptr<ombrisonic::AsrManager> makeManager(const ombrisonic::AsrModels& models) {
    return std::make_shared<ombrisonic::AsrManager>(ombrisonic::ASRConfig::defaultConfig(), models);
}

}  // namespace managertest
