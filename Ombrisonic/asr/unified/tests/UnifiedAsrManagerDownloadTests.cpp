/*
 * Checks that loading a unified engine by download fetches the encoder file matching the chosen
 * precision and then runs it. Each test publishes the fixture set on the fake hub first, loads
 * into the models folder, looks for the encoder file there and finally transcribes the same tones.
 */
#include "ombrisonic/asr/unified/UnifiedAsrManager.h"

#include "UnifiedDownloadFixture.h"
#include "ToneCode.h"
#include "ombrisonic/asr/ASRError.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace unified_offline_download_tests {

namespace fs = std::filesystem;

class UnifiedOfflineDownloadTest : public unifiedtest::UnifiedDownloadTest {};

std::vector<float> offlineDownloadTones() {
    std::vector<int> codes(16);
    // Codes 0 to 15 fill 16 frames of 1280 samples, 20,480 in all, so the rest of the 32,000
    // samples carries no code.
    for (int c = 0; c < 16; ++c) codes[static_cast<std::size_t>(c)] = c;
    return asrtest::toneFrames(codes, 1280, 32'000);
}

TEST_F(UnifiedOfflineDownloadTest, Int8LoadFetchesTheOfflineEncoderAndTranscribes) {
    publishSet();
    UnifiedAsrManager engine(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::int8);
    engine.loadModels(models);
    EXPECT_TRUE(fs::exists(repositoryFolder() / "parakeet_unified_encoder_int8.onnx"));
    EXPECT_EQ(engine.transcribe(offlineDownloadTones()), "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16");
}

TEST_F(UnifiedOfflineDownloadTest, Fp16LoadBindsTheEncoderWithoutSuffix) {
    publishSet();
    UnifiedAsrManager engine(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::fp16);
    engine.loadModels(models);
    // The file alone only shows the download; the throw below shows that this encoder was also
    // bound, as the int8 one would return text.
    EXPECT_TRUE(fs::exists(repositoryFolder() / "parakeet_unified_encoder.onnx"));
    // The fixture fp16 encoder reports a negative length.
    EXPECT_THROW(engine.transcribe(offlineDownloadTones()), ASRError);
}

}  // namespace unified_offline_download_tests
}  // namespace ombrisonic
