#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CtcFrameCode.h"
#include "TestSupport.h"
#include "ToneCode.h"
#include "ombrisonic/asr/unified/UnifiedAsrManager.h"

namespace ombrisonic {
namespace unified_offline_vocabulary_tests {

namespace fs = std::filesystem;

// The Parakeet fixture set with tokens 3 to 5 read as "▁cube", "▁net", "tis": the offline
// encoder hears code band c as token c + 1, so frames 2 to 4 say "cube nettis".
class OfflineVocabularySet {
public:
    OfflineVocabularySet() {
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("asr/unified/parakeet"))) {
            if (entry.path().filename() != "vocab.json") fs::copy_file(entry.path(), scratch_ / entry.path().filename().string());
        }
        std::ofstream out(scratch_ / "vocab.json");
        out << R"({"0":"▁w0","1":"▁w1","2":"▁w2","3":"▁cube","4":"▁net","5":"tis")";
        for (int id = 6; id <= 16; ++id) out << ",\"" << id << "\":\"▁w" << id << "\"";
        out << R"(,"1024":"<blank>"})";
    }
    const fs::path& folder() const { return scratch_.path(); }

private:
    tvtest::ScratchDir scratch_;
};

// Frame f sounds code f (every band once, as the per-bin normalisation needs); the CTC
// frames under "cube nettis" say "▁kubernetes" (id 18 of the CTC fixture). The CTC code
// sits in a frame's first samples, which the tones leave silent.
std::vector<float> offlineKubernetesAudio() {
    std::vector<int> codes(16);
    for (int c = 0; c < 16; ++c) codes[static_cast<std::size_t>(c)] = c;
    auto samples = asrtest::toneFrames(codes, 1280, 40'000);
    for (std::size_t frame = 2; frame < 5; ++frame) ctctest::codeFrame(samples, frame, 18);
    return samples;
}

TEST(UnifiedOfflineVocabulary, BoostingSessionCorrectsTheTranscript) {
    const OfflineVocabularySet set;
    UnifiedAsrManager engine(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::int8);
    engine.loadModelsFrom(set.folder());
    const auto audio = offlineKubernetesAudio();
    const std::string plain = "w1 w2 cube nettis w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16";
    ASSERT_EQ(engine.transcribe(audio), plain);

    const auto ctcModels = CtcModels::loadDirect(tvtest::fixturePath("vocabulary/ctc/base"));
    engine.configureVocabularyBoosting(CustomVocabularyContext({CustomVocabularyTerm("Kubernetes")}), ctcModels);
    const std::string corrected = "w1 w2 Kubernetes w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16";
    EXPECT_EQ(engine.transcribe(audio), corrected);
    const auto timed = engine.transcribeWithTimings(audio);
    EXPECT_EQ(timed.text, corrected);
    EXPECT_EQ(timed.tokenTimings.size(), 16u);  // the decoded tokens, not the corrected words

    const ASRResult detailed = engine.transcribeDetailed(audio);
    EXPECT_EQ(detailed.text, corrected);
    EXPECT_EQ(detailed.ctcAppliedTerms, (std::vector<std::string>{"Kubernetes"}));
    ASSERT_TRUE(detailed.ctcReplacements.has_value());
    ASSERT_EQ(detailed.ctcReplacements->size(), 1u);
    EXPECT_EQ((*detailed.ctcReplacements)[0].originalWord, "cube nettis");
}

}  // namespace unified_offline_vocabulary_tests
}  // namespace ombrisonic
