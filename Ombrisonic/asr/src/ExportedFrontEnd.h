#pragma once
// Runs the preprocessor and encoder of the public export behind the names the
// recognizer uses. The export's preprocessor takes "waveforms" (f32 [1, N])
// and "waveforms_lens" (i64) and gives "features" [1, 128, T] and
// "features_lens" (i64); its encoder takes "audio_signal" and "length" and
// gives "outputs" [1, 1024, T'] and "encoded_lengths". Models of the
// catalogue layout pass through unchanged.
//
// The export's features are one frame wider than their length says
// (T = N // 160 + 1, length N // 160); the pair goes to the encoder as it is.

#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"
#include "platform/ml/PredictionOptions.h"

namespace ombrisonic::exportedfrontend {

// True for a preprocessor with the export's "waveforms" input.
bool isExportedPreprocessor(const platform::ml::Model& model);
// True for an encoder with the export's "audio_signal" and "length" inputs.
bool isExportedEncoder(const platform::ml::Model& model);

// Predicts with `input` ("audio_signal", "audio_length") and returns "mel"
// and "mel_length" for the export's preprocessor; a plain prediction otherwise.
platform::ml::DictionaryFeatureProvider predictPreprocessor(const platform::ml::Model& model,
                                                            const platform::ml::FeatureProvider& input,
                                                            const platform::ml::PredictionOptions& options);
// Predicts with `input` ("mel", "mel_length") and returns "encoder" and
// "encoder_length" for the export's encoder; a plain prediction otherwise.
platform::ml::DictionaryFeatureProvider predictEncoder(const platform::ml::Model& model,
                                                       const platform::ml::FeatureProvider& input,
                                                       const platform::ml::PredictionOptions& options);

}  // namespace ombrisonic::exportedfrontend
