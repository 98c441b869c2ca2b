/*
 * Pins the model table and the rules for choosing from it. The catalog is one fixed list; find
 * returns a pointer into it, and selected turns a stored setting into a row that can run, falling
 * back to the default for everything else. The last test checks the recording the self-test plays
 * to a model.
 */
#include "talvero/ModelDescriptor.h"

#include "talvero/UserDefaults.h"

#include "platform/audio/AudioFile.h"

#include <gtest/gtest.h>

#include <set>

namespace model_catalog_tests {

using talvero::ModelDescriptor;
using Availability = talvero::ModelDescriptor::Availability;
using ombrisonic::AsrModelVersion;

TEST(ModelCatalog, RowsInOrderWithTheirModelSets) {
    struct Row {
        const char* id;
        Availability availability;
        std::optional<AsrModelVersion> version;
    };
    // Only the available rows carry a version; a planned row has none, so there is nothing to load
    // for it.
    const std::vector<Row> expected{
        {"parakeet-ultra", Availability::planned, std::nullopt},
        {"parakeet-v3", Availability::available, AsrModelVersion::v3},
        {"parakeet-v2", Availability::available, AsrModelVersion::v2},
        {"parakeet-tdt-ctc-110m", Availability::planned, std::nullopt},
        {"parakeet-japanese", Availability::planned, std::nullopt},
        {"apple-speech", Availability::planned, std::nullopt},
        {"whisper-large-v3-turbo", Availability::planned, std::nullopt},
        {"whisper-turbo-quantized", Availability::planned, std::nullopt},
        {"whisper-small", Availability::planned, std::nullopt},
        {"external-ai", Availability::planned, std::nullopt},
    };
    const auto& rows = ModelDescriptor::catalog();
    // Stops the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(rows.size(), expected.size());
    std::set<std::string> ids;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(rows[i].id, expected[i].id);
        EXPECT_EQ(rows[i].availability, expected[i].availability);
        EXPECT_EQ(rows[i].version, expected[i].version);
        EXPECT_FALSE(rows[i].name.empty());
        EXPECT_FALSE(rows[i].sizeLabel.empty());
        // The insertion reports false for an id already seen, which catches a duplicate row.
        EXPECT_TRUE(ids.insert(rows[i].id).second);
    }
    EXPECT_EQ(&rows, &ModelDescriptor::catalog());  // built once
}

TEST(ModelCatalog, InstallableRowsNameThePublicExportTheyComeFrom) {
    EXPECT_EQ(ModelDescriptor::find("parakeet-v3")->repo, "istupakov/parakeet-tdt-0.6b-v3-onnx");
    EXPECT_EQ(ModelDescriptor::find("parakeet-v2")->repo, "istupakov/parakeet-tdt-0.6b-v2-onnx");
    EXPECT_EQ(ModelDescriptor::find("parakeet-v3")->sizeLabel, "≈ 670 MB");
}

TEST(ModelCatalog, FindIsExactAndCaseSensitive) {
    ASSERT_NE(ModelDescriptor::find("parakeet-ultra"), nullptr);
    // Compares addresses: the result is the catalog's own row, not a copy.
    EXPECT_EQ(ModelDescriptor::find("parakeet-ultra"), &ModelDescriptor::catalog()[0]);
    EXPECT_EQ(ModelDescriptor::find("Parakeet-Ultra"), nullptr);
    EXPECT_EQ(ModelDescriptor::find(""), nullptr);
    // A trailing space is enough to miss; the lookup does not trim.
    EXPECT_EQ(ModelDescriptor::find("parakeet-v3 "), nullptr);
}

TEST(ModelCatalog, SelectedModelTable) {
    // Stored setting on the left, id of the chosen row on the right. A listed id is not enough:
    // parakeet-ultra is found by the lookup but is only planned, so the default is chosen.
    const std::vector<std::pair<std::string, std::string>> table{
        {"parakeet-v2", "parakeet-v2"},
        {"parakeet-v3", "parakeet-v3"},
        {"", "parakeet-v3"},                  // empty
        {"PARAKEET-V2", "parakeet-v3"},       // other letter case
        {"no-such-model", "parakeet-v3"},     // stale
        {"parakeet-ultra", "parakeet-v3"},    // listed, but nothing runs here
        {"whisper-small", "parakeet-v3"},     // planned
    };
    for (const auto& [setting, expected] : table) {
        EXPECT_EQ(ModelDescriptor::selected(setting).id, expected) << setting;
    }
    EXPECT_EQ(ModelDescriptor::defaultModel().id, "parakeet-v3");
}

TEST(ModelCatalog, SelectedModelReadsTheSetting) {
    talvero::MemoryUserDefaults defaults;
    EXPECT_EQ(ModelDescriptor::selected(defaults).id, "parakeet-v3");  // missing
    defaults.set("defaultModelID", std::string("parakeet-v2"));
    EXPECT_EQ(ModelDescriptor::selected(defaults).id, "parakeet-v2");
    // A boolean under the key is treated like a missing value, not as an error.
    defaults.set("defaultModelID", true);  // another type
    EXPECT_EQ(ModelDescriptor::selected(defaults).id, "parakeet-v3");
}

// The self-test's sample: a few seconds of 16 kHz mono speech.
TEST(ModelCatalog, SampleRecordingIsShortMonoSixteenKilohertz) {
    const platform::audio::AudioFile sample(std::filesystem::path(TV_SOURCE_DIR) / "resources/model-test.wav");
    EXPECT_EQ(sample.fileFormat().sampleRate, 16000.0);
    EXPECT_EQ(sample.fileFormat().channelCount, 1u);
    // At 16,000 frames a second the bounds are 32,000 and 160,000 frames, so the sample must last
    // more than 2 and less than 10 seconds.
    EXPECT_GT(sample.length(), 16000 * 2);
    EXPECT_LT(sample.length(), 16000 * 10);
}

}  // namespace model_catalog_tests
