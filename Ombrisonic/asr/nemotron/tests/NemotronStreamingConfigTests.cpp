/*
 * Reads small metadata files through the English and the multilingual configuration readers and
 * compares the results with the built-in values. The two readers fill gaps differently: the
 * English one uses fixed defaults, while the multilingual one derives some values from other keys.
 * Later tests cover the errors for unreadable metadata, the lookup of a prompt id from a language
 * code, and the layout of the mel extractor's output.
 */
#include "ombrisonic/asr/nemotron/NemotronMelExtractor.h"
#include "ombrisonic/asr/nemotron/NemotronStreamingConfig.h"

#include "ombrisonic/asr/ASRError.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <vector>

namespace ombrisonic {
namespace {

using Shape = std::vector<std::int64_t>;

class NemotronConfigTest : public ::testing::Test {
protected:
    // Closes the file before returning the path. Each call overwrites the same file, so a test
    // must read one configuration before it writes the next.
    std::filesystem::path write(const std::string& json) {
        const auto path = dir_ / "metadata.json";
        std::ofstream(path, std::ios::binary) << json;
        return path;
    }
    tvtest::ScratchDir dir_;
};

TEST(NemotronConfigBuiltIn, DescribesThe2240msEnglishAndThe1120msMultilingualModels) {
    const NemotronStreamingConfig english;
    EXPECT_EQ(english.chunkMelFrames, 224);
    EXPECT_EQ(english.totalMelFrames, 233);
    // 224 mel frames of 160 samples are 35840 samples, or 2240 ms at 16000 samples per second.
    EXPECT_EQ(english.chunkSamples(), 35840);
    EXPECT_EQ(english.cacheChannelShape, (Shape{1, 24, 70, 1024}));
    const NemotronMultilingualStreamingConfig multilingual;
    EXPECT_EQ(multilingual.chunkSamples(), 17920);
    EXPECT_EQ(multilingual.blankIdx, 13087);
    EXPECT_EQ(multilingual.cacheChannelShape, (Shape{1, 24, 56, 1024}));
    EXPECT_EQ(multilingual.promptId(std::nullopt), 101);
}

TEST_F(NemotronConfigTest, EnglishReaderTakesItsOwnDefaultsAndIgnoresMistypedValues) {
    // An empty object does not give the built-in values: chunkMelFrames is 112 here and 224 in a
    // default-constructed configuration. A missing file and an empty one therefore lead to
    // different settings in the model loading.
    const auto empty = NemotronStreamingConfig::fromFile(write("{}"));
    EXPECT_EQ(empty.chunkMelFrames, 112);
    EXPECT_EQ(empty.chunkMs, 1120);
    EXPECT_EQ(empty.totalMelFrames, 121);
    EXPECT_EQ(empty.blankIdx, 1024);
    EXPECT_EQ(empty.cacheTimeShape, (Shape{1, 24, 1024, 8}));

    // Wrongly typed values are skipped one key at a time: "16k" leaves 16000, and one string
    // inside cache_channel_shape discards that whole array. A float counts if it is whole, so 25.0
    // reads as 25 while 0.5 leaves the default 1024.
    const auto read = NemotronStreamingConfig::fromFile(write(
        R"({"sample_rate": "16k", "chunk_mel_frames": 16, "total_mel_frames": 25.0, "encoder_dim": 64,
            "cache_channel_shape": [1, 2, "4", 64], "cache_time_shape": [1, 2, 64, 4], "vocab_size": 0.5,
            "blank_idx": 7, "unknown": true})"));
    EXPECT_EQ(read.sampleRate, 16000);
    EXPECT_EQ(read.chunkMelFrames, 16);
    EXPECT_EQ(read.chunkMs, 1120);  // not derived in the English reader
    EXPECT_EQ(read.totalMelFrames, 25);
    EXPECT_EQ(read.encoderDim, 64);
    EXPECT_EQ(read.cacheChannelShape, (Shape{1, 24, 70, 1024}));
    EXPECT_EQ(read.cacheTimeShape, (Shape{1, 2, 64, 4}));
    EXPECT_EQ(read.vocabSize, 1024);
    EXPECT_EQ(read.blankIdx, 7);
    EXPECT_EQ(read.chunkSamples(), 2560);
}

TEST_F(NemotronConfigTest, MultilingualReaderDerivesItsDefaultsFromOtherKeys) {
    struct Case {
        const char* json;
        std::int64_t chunkMs, totalMelFrames, vocabSize, blankIdx;
    };
    // 56 frames of 10 ms give 560 ms, and 56 + 9 gives 65 total frames; a pre_encode_cache of 3
    // does not change that. The blank index follows the vocabulary size unless it is given, and an
    // explicit 0 counts as given. A vocabulary size written as a string is ignored, so both values
    // fall back to 13087.
    const Case cases[] = {
        {R"({"chunk_mel_frames": 56})", 560, 65, 13087, 13087},
        {R"({"chunk_mel_frames": 56, "pre_encode_cache": 3})", 560, 65, 13087, 13087},
        {R"({"vocab_size": 5000})", 1120, 121, 5000, 5000},
        {R"({"vocab_size": 5000, "blank_idx": 0})", 1120, 121, 5000, 0},
        {R"({"vocab_size": "5000"})", 1120, 121, 13087, 13087},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto config = NemotronMultilingualStreamingConfig::fromFile(write(c.json));
        EXPECT_EQ(config.chunkMs, c.chunkMs);
        EXPECT_EQ(config.totalMelFrames, c.totalMelFrames);
        EXPECT_EQ(config.vocabSize, c.vocabSize);
        EXPECT_EQ(config.blankIdx, c.blankIdx);
    }
    const auto tags = NemotronMultilingualStreamingConfig::fromFile(
        write(R"({"lang_tag_token_ids": [5, 5, 7], "prompt_dictionary": {"en": 1, "de": 2}})"));
    // The ids are kept as a set, so the repeated 5 appears once.
    EXPECT_EQ(tags.langTagTokenIds, (std::set<std::int64_t>{5, 7}));
    EXPECT_EQ(tags.promptDictionary.at("de"), 2);
    // One value of the wrong type discards the whole dictionary, and the default with its single
    // auto entry remains.
    const auto badMap = NemotronMultilingualStreamingConfig::fromFile(write(R"({"prompt_dictionary": {"en": "1"}})"));
    EXPECT_EQ(badMap.promptDictionary, (std::map<std::string, std::int64_t>{{"auto", 101}}));
}

// Valid JSON that is not an object becomes an ASRError with a text specific to the reader. Broken
// JSON and a missing file keep the exceptions of the JSON and filesystem libraries, so callers
// have to expect those types too.
TEST_F(NemotronConfigTest, ReaderErrors) {
    try {
        (void)NemotronStreamingConfig::fromFile(write("[1, 2]"));
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        EXPECT_EQ(error.detail(), "Invalid metadata.json format");
    }
    try {
        (void)NemotronMultilingualStreamingConfig::fromFile(write("\"text\""));
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        EXPECT_EQ(error.detail(), "Invalid multilingual metadata.json format");
    }
    EXPECT_THROW((void)NemotronStreamingConfig::fromFile(write("{not json")), nlohmann::json::parse_error);
    EXPECT_THROW((void)NemotronStreamingConfig::fromFile(dir_ / "absent.json"), std::filesystem::filesystem_error);
}

TEST(NemotronPromptId, FindsRegionalAndBaseLanguages) {
    NemotronMultilingualStreamingConfig config;
    config.promptDictionary = {{"auto", 101}, {"pt-BR", 7}, {"zh-CN", 8}, {"fr", 9}, {"en", 3}, {"de_AT", 4}};
    // Case and the choice of hyphen or underscore do not matter, so PT-br finds pt-BR. Without a
    // full match the base language is tried: fr-CA gives 9. The code pt_br_x falls back to pt,
    // which has no entry, and not to pt-BR, so it ends at auto. In "-en" the empty first part is
    // passed over.
    const std::pair<std::optional<std::string>, std::int64_t> cases[] = {
        {std::nullopt, 101}, {"", 101},     {"pt_BR", 7}, {"PT-br", 7}, {"pt-BR", 7}, {"zh_cn", 8},
        {"fr-CA", 9},        {"en-US", 3},  {"EN", 3},    {"de_AT", 4}, {"xx", 101},  {"-en", 3},
        {"fr-", 9},          {"pt_br_x", 101},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code.value_or("<none>"));
        EXPECT_EQ(config.promptId(code), expected);
    }
}

TEST(NemotronMelExtractor, GivesMelMajorFramesOfTheSpectrogram) {
    auto extractor = NemotronMelExtractor::standard(128);
    std::vector<float> samples(17920);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    const auto array = extractor.extract(samples);
    // 17920 samples at a hop of 160 make 112 steps, plus one frame: 113.
    ASSERT_EQ(array->shape(), (Shape{1, 128, 113}));

    AudioMelSpectrogram reference(NemotronMelExtractor::standardOptions(128));
    const auto flat = reference.computeFlatFrameMajor(samples, 0.0f);
    // Samples the first, second, middle and last frame. The reference stores frame after frame,
    // with mel m of frame t at t * 128 + m, while the extractor puts the mel axis first. Mixing up
    // the axes would show here.
    for (std::int64_t t : {0, 1, 56, 112}) {
        for (std::int64_t m : {0, 17, 127}) {
            EXPECT_EQ(array->value({0, m, t}), flat.mel[static_cast<std::size_t>(t * 128 + m)]) << m << "," << t;
        }
    }
    EXPECT_EQ(extractor.nMels(), 128);
    EXPECT_EQ(extractor.hopLength(), 160);
}

}  // namespace
}  // namespace ombrisonic
