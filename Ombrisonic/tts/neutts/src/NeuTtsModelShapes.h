#pragma once
// What each NeuTTS model must declare at a given decoder geometry, checked
// once when the set opens, and the re-check of an output before it is read.

#include "ombrisonic/tts/neutts/NeuTtsConstants.h"

#include "platform/ml/ML.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ombrisonic::neutts_shapes {

// Refuses a model whose tensors do not fit: missingOutput naming file and tensor.
void check(const platform::ml::Model& model, const std::string& file, const NeuTtsGeometry& geometry);

// The named float16 or float32 output holding at least minCount values; else
// missingOutput with missingName.
std::shared_ptr<platform::ml::MultiArray> requireOutput(const platform::ml::FeatureProvider& outputs,
                                                        const std::string& name, std::int64_t minCount,
                                                        const std::string& missingName);

}  // namespace ombrisonic::neutts_shapes
