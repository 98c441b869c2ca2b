/*
 * Tests locating, downloading, repairing and loading a CTC model set, which is a mel model, an
 * encoder model and vocab.json in one folder. Tests without a hub work on the fixture folder or on
 * files in a scratch folder. Those built on CtcModelsHubTest publish the same bytes to a fake hub
 * and look at its requests, which tells a fetch from a reuse. Results are checked through thrown
 * errors, captured log lines, progress reports and the files left on disk.
 */
#include "CtcFrameCode.h"
#include "HubFixture.h"
#include "LogCapture.h"
#include "ombrisonic/asr/AsrModelsError.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/vocabulary/CtcKeywordSpotter.h"
#include "ombrisonic/vocabulary/CtcModels.h"
#include "platform/ml/ModelError.h"

#include <gtest/gtest.h>

#include <mutex>
#include <unordered_set>

namespace ombrisonic {
namespace ctc_models_tests {

namespace fs = std::filesystem;
using dltest::readFile;
using dltest::writeFile;
using platform::ml::ComputeUnits;

fs::path baseSet() { return tvtest::fixturePath("vocabulary/ctc/base"); }

// Keyed by file name and holding the raw bytes, so one map serves for publishing to the hub, for
// filling a folder and for comparing a repaired file.
std::map<std::string, std::string> baseSetFiles() {
    std::map<std::string, std::string> files;
    for (const char* name : {"MelSpectrogram.onnx", "AudioEncoder.onnx", "vocab.json"})
        files[name] = readFile(baseSet() / name);
    return files;
}

// Writes over files already there, which lets a test restore a set it has damaged.
void copyBaseSet(const fs::path& to) {
    for (const auto& [name, bytes] : baseSetFiles()) writeFile(to / name, bytes);
}

TEST(CtcModelVariant, CasesAndRawValues) {
    // The folder name matters beyond display, since the default cache directory and the hub tests'
    // model folder both end in it.
    const struct {
        CtcModelVariant variant;
        const char* raw;
        const char* display;
        Repo repo;
        const char* folder;
    } cases[] = {
        {CtcModelVariant::ctc110m, "ctc110m", "Parakeet CTC 110M (hybrid)", Repo::parakeetCtc110m,
         "parakeet-ctc-110m-coreml"},
        {CtcModelVariant::ctc06b, "ctc06b", "Parakeet CTC 0.6B (pure)", Repo::parakeetCtc06b,
         "parakeet-ctc-0.6b-coreml"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.variant.rawValue(), c.raw);
        EXPECT_EQ(c.variant.displayName(), c.display);
        EXPECT_EQ(c.variant.repo(), c.repo);
        EXPECT_EQ(c.variant.repo().folderName(), c.folder);
        EXPECT_EQ(CtcModelVariant::fromRawValue(c.raw), c.variant);
    }
    EXPECT_EQ(CtcModelVariant::allCases(), (std::array{CtcModelVariant::ctc110m, CtcModelVariant::ctc06b}));
    // Raw values match exactly: a change of case, an added hyphen or a trailing space gives no
    // variant, and so does the empty string.
    for (const char* other : {"CTC110M", "ctc-110m", "Ctc06b", "ctc06b ", ""})
        EXPECT_FALSE(CtcModelVariant::fromRawValue(other)) << other;
    // Inserting the same variant twice must leave one entry, which needs the hash and the equality
    // to agree.
    const std::unordered_set<CtcModelVariant> set{CtcModelVariant::ctc110m, CtcModelVariant::ctc110m};
    EXPECT_EQ(set.size(), 1u);
}

TEST(CtcModels, ConfigurationsAndDefaultFolder) {
    const auto encoder = CtcModels::defaultConfiguration();
    EXPECT_EQ(encoder.computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(encoder.allowLowPrecisionAccumulationOnGPU);
    // The mel model has a configuration of its own and stays on the CPU, while the encoder may
    // also use the neural engine.
    const auto mel = CtcModels::melSpectrogramConfiguration();
    EXPECT_EQ(mel.computeUnits, ComputeUnits::cpuOnly);
    EXPECT_TRUE(mel.allowLowPrecisionAccumulationOnGPU);

    // Both variables are set so that the result shows XDG_DATA_HOME taking precedence over HOME.
    ScopedEnvironment environment{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}};
    EXPECT_EQ(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc06b),
              fs::path("/data/Ombrisonic/Models/parakeet-ctc-0.6b-coreml"));
}

TEST(CtcModels, VocabularyReadingTable) {
    tvtest::ScratchDir scratch;
    // Keys are read as signed 64-bit decimal integers with an optional single sign, so "+8"
    // becomes 8, and keys that do not parse or do not fit are skipped one by one. A value that is
    // not a string is treated differently: it empties the whole vocabulary, as an array at the top
    // level does.
    const struct {
        const char* json;
        CtcVocabulary expected;
    } cases[] = {
        {R"({"7":"a","+8":"b","-1":"c","x":"d","":"e"})", {{7, "a"}, {8, "b"}, {-1, "c"}}},
        {R"({"1":"a","2":3})", {}},
        {R"(["a","b"])", {}},
        {R"({"9223372036854775807":"max","9223372036854775808":"over","+-1":"no","1.0":"no"," 2":"no"})",
         {{9223372036854775807LL, "max"}}},
    };
    for (const auto& c : cases) {
        writeFile(scratch / "vocab.json", c.json);
        EXPECT_EQ(CtcModels::loadVocabulary(scratch.path()), c.expected) << c.json;
    }
    // Text that is not JSON throws, unlike valid JSON of the wrong shape, which gives an empty
    // vocabulary.
    writeFile(scratch / "vocab.json", "{not json");
    EXPECT_THROW(CtcModels::loadVocabulary(scratch.path()), nlohmann::json::parse_error);
    fs::remove(scratch / "vocab.json");
    try {
        CtcModels::loadVocabulary(scratch.path());
        FAIL();
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.code(), AsrModelsError::Code::modelNotFound);
        EXPECT_EQ(std::string(error.what()), "ASR model 'vocab.json' not found at: " + (scratch / "vocab.json").string());
    }
}

TEST(CtcModels, DirectLoadOfACompleteFolder) {
    // Captures from before the load, since the messages checked below are written while it runs.
    dltest::LogCapture logs;
    // The variant is given by the caller and kept as given; the folder's name has no say in it.
    const auto models = CtcModels::loadDirect(baseSet(), CtcModelVariant::ctc06b);
    ASSERT_NE(models.melSpectrogram(), nullptr);
    ASSERT_NE(models.encoder(), nullptr);
    EXPECT_EQ(models.melSpectrogram()->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(models.encoder()->configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    // The set's own configuration is the encoder's, not the mel model's.
    EXPECT_EQ(models.configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(models.vocabulary().size(), 32u);
    EXPECT_EQ(models.vocabulary().at(18), "\u2581kubernetes");
    EXPECT_EQ(models.variant(), CtcModelVariant::ctc06b);
    EXPECT_EQ(models.directory(), baseSet());
    EXPECT_TRUE(logs.contains("Loading CTC models directly from: " + baseSet().string()));
    EXPECT_TRUE(logs.contains("Loaded MelSpectrogram directly from: " + (baseSet() / "MelSpectrogram.onnx").string()));
    EXPECT_TRUE(logs.contains("Loaded AudioEncoder directly from: " + (baseSet() / "AudioEncoder.onnx").string()));
    EXPECT_TRUE(logs.contains("CTC encoder loaded with computeUnits: cpuAndNeuralEngine (MelSpectrogram: cpuOnly)"));
    EXPECT_TRUE(logs.contains("Successfully loaded CTC models directly (32 vocab tokens)"));
}

TEST(CtcModels, DirectLoadFailures) {
    tvtest::ScratchDir scratch;
    // Expects loading to stop at one particular file. Models are named without their extension in
    // the message but with it in the path, hence the two arguments.
    const auto expectNotFound = [&](const std::string& name, const std::string& file) {
        try {
            CtcModels::loadDirect(scratch.path());
            FAIL() << name;
        } catch (const AsrModelsError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "ASR model '" + name + "' not found at: " + (scratch.path() / file).string());
        }
    };
    // Files are added one at a time, so each failure moves on to the next file and shows the order
    // of the checks: mel model, encoder, vocabulary.
    expectNotFound("MelSpectrogram", "MelSpectrogram.onnx");
    writeFile(scratch / "MelSpectrogram.onnx", readFile(baseSet() / "MelSpectrogram.onnx"));
    expectNotFound("AudioEncoder", "AudioEncoder.onnx");
    writeFile(scratch / "AudioEncoder.onnx", readFile(baseSet() / "AudioEncoder.onnx"));
    expectNotFound("vocab.json", "vocab.json");
    // Nothing here compiles a model: a file that does not load is the load's error.
    writeFile(scratch / "AudioEncoder.onnx", "not a model");
    EXPECT_THROW(CtcModels::loadDirect(scratch.path()), platform::ml::ModelError);
}

TEST(CtcModels, ExistenceNeedsEveryRequiredFile) {
    tvtest::ScratchDir scratch;
    copyBaseSet(scratch.path());
    EXPECT_TRUE(CtcModels::modelsExist(scratch.path()));
    writeFile(scratch / "AudioEncoder.onnx", "");  // an empty model is incomplete
    EXPECT_FALSE(CtcModels::modelsExist(scratch.path()));
    // Restores the emptied encoder first, so that the missing vocabulary is the only reason for
    // the next result.
    copyBaseSet(scratch.path());
    fs::remove(scratch / "vocab.json");
    EXPECT_FALSE(CtcModels::modelsExist(scratch.path()));
    // A folder that does not exist is reported as an incomplete set, not as an error.
    EXPECT_FALSE(CtcModels::modelsExist(scratch / "absent"));
}

// Adds the CTC repository to the hub fixture, with the one folder and the one revision that its
// tests share.
class CtcModelsHubTest : public dltest::HubTest {
protected:
    void publishBase() { publish(Repo::parakeetCtc110m.remotePath(), "main", baseSetFiles()); }
    fs::path folder() const { return models / "parakeet-ctc-110m-coreml"; }
    // The count covers all requests for the file so far, so tests compare it before and after a
    // step.
    size_t fetches(const std::string& name) const {
        return hub.count(dltest::FakeHub::resolveTarget(Repo::parakeetCtc110m.remotePath(), "main", name));
    }
};

// Loading runs in two stages that share one progress scale: the mel model reports from 0 to 0.5,
// the encoder from 0.5 to 1.
TEST_F(CtcModelsHubTest, LoadFetchesBothStagesWithSplitProgress) {
    publishBase();
    std::mutex mutex;
    std::vector<DownloadProgress> reports;
    dltest::LogCapture logs;
    const auto loaded = CtcModels::load(folder(), CtcModelVariant::ctc110m, [&](const DownloadProgress& progress) {
        // Locked so that the list stays intact even if reports arrive on more than one thread.
        std::lock_guard lock(mutex);
        reports.push_back(progress);
    });
    EXPECT_EQ(loaded.directory(), folder());
    EXPECT_EQ(loaded.vocabulary().size(), 32u);
    EXPECT_TRUE(logs.contains("Loading CTC models (Parakeet CTC 110M (hybrid)) from: " + folder().string()));
    EXPECT_TRUE(logs.contains("Successfully loaded CTC models (Parakeet CTC 110M (hybrid)) and vocabulary"));

    ASSERT_FALSE(reports.empty());
    // The mel stage ends with its model's compiling report (its closing one is
    // dropped); everything after belongs to the encoder stage.
    std::size_t closing = 0;
    bool encoderStage = false;
    for (const auto& report : reports) {
        const auto* compiling = std::get_if<DownloadPhase::Compiling>(&report.phase.value);
        // A compiling report with an empty model name closes a download. Exactly one may reach the
        // caller, or progress would look finished halfway through.
        if (compiling && compiling->modelName.empty()) ++closing;
        if (encoderStage) {
            EXPECT_GE(report.fractionCompleted, 0.5);
            EXPECT_LE(report.fractionCompleted, 1.0);
        } else {
            EXPECT_GE(report.fractionCompleted, 0.0);
            EXPECT_LE(report.fractionCompleted, 0.5);
        }
        // Set after the range check, so the mel model's own compiling report is still held to the
        // lower half.
        if (compiling && compiling->modelName == "MelSpectrogram.onnx") encoderStage = true;
    }
    EXPECT_TRUE(encoderStage);
    EXPECT_EQ(closing, 1u);
    EXPECT_EQ(reports.back(), (DownloadProgress{1.0, DownloadPhase::compiling("")}));

    // The loaded set spots the coded term.
    auto samples = ctctest::silentFrames(40);
    for (std::size_t frame = 15; frame < 20; ++frame) ctctest::codeFrame(samples, frame, 18);
    // The blank id is the vocabulary size, 32, which is the index just after tokens 0 to 31.
    const CtcKeywordSpotter spotter(loaded, static_cast<std::int64_t>(loaded.vocabulary().size()));
    const CustomVocabularyContext vocabulary(
        {CustomVocabularyTerm("Kubernetes", std::nullopt, std::nullopt, std::nullopt, std::vector<std::int64_t>{18})});
    const auto result = spotter.spotKeywordsWithLogProbs(samples, vocabulary, -6.5f);
    ASSERT_EQ(result.detections.size(), 1u);
    EXPECT_NEAR(result.detections[0].startTime, 1.2, 1e-9);
    EXPECT_NEAR(result.detections[0].endTime, 1.6, 1e-9);
}

TEST_F(CtcModelsHubTest, LoadFromAnotherFolderUsesTheRepositoryFolderBesideIt) {
    publishBase();
    // A one-entry vocabulary that differs from the published one shows which of the two files is
    // read.
    writeFile(models / "mine" / "vocab.json", R"({"0":"only"})");
    const auto loaded = CtcModels::load(models / "mine");
    // The two parts come from different places: the models are fetched into the repository folder
    // beside "mine", and that is the directory reported, but the vocabulary is still read from the
    // folder passed in.
    EXPECT_EQ(loaded.directory(), folder());
    EXPECT_EQ(loaded.vocabulary(), (CtcVocabulary{{0, "only"}}));
    EXPECT_TRUE(fs::exists(folder() / "AudioEncoder.onnx"));
    EXPECT_FALSE(fs::exists(models / "mine" / "AudioEncoder.onnx"));
}

TEST_F(CtcModelsHubTest, EachStageRepairsOnlyItsOwnModel) {
    publishBase();
    // Fills the folder first, so that fetches counted in the loop are repairs and not first
    // downloads.
    CtcModels::load(folder());
    const struct {
        const char* broken;
        const char* intact;
    } cases[] = {{"AudioEncoder.onnx", "MelSpectrogram.onnx"}, {"MelSpectrogram.onnx", "AudioEncoder.onnx"}};
    for (const auto& c : cases) {
        // The file is present but cannot be loaded, so a check for existence alone would pass; it
        // is the failed load that triggers the repair.
        writeFile(folder() / c.broken, "garbage");
        const auto brokenBefore = fetches(c.broken);
        const auto intactBefore = fetches(c.intact);
        const auto vocabularyBefore = fetches("vocab.json");
        dltest::LogCapture logs;
        EXPECT_NO_THROW(CtcModels::load(folder())) << c.broken;
        EXPECT_EQ(fetches(c.broken), brokenBefore + 1) << c.broken;
        EXPECT_EQ(fetches(c.intact), intactBefore) << c.broken;
        // The vocabulary is not fetched again either, so a repair replaces one file and not the
        // set.
        EXPECT_EQ(fetches("vocab.json"), vocabularyBefore) << c.broken;
        EXPECT_TRUE(logs.contains(std::string("Deleting ") + c.broken + " and re-downloading\u2026")) << c.broken;
        // The repaired file must equal the published bytes, not merely exist.
        EXPECT_EQ(readFile(folder() / c.broken), baseSetFiles()[c.broken]);
    }
}

TEST_F(CtcModelsHubTest, OfflineWithTheEncoderMissingFailsInTheFirstStage) {
    publishBase();
    CtcModels::load(folder());
    fs::remove(folder() / "AudioEncoder.onnx");
    // Switched on only now, because the load above needs the hub.
    DownloadUtils::setOfflineMode(true);
    dltest::LogCapture logs;
    EXPECT_THROW(CtcModels::load(folder()), DownloadError);
    // The mel model is intact on disk and still is not loaded: required files are checked for
    // presence before the first model is opened.
    EXPECT_EQ(logs.countStartingWith("Compiled model "), 0u);  // no model was loaded
    // Failing for want of a file must not delete the good one.
    EXPECT_TRUE(fs::exists(folder() / "MelSpectrogram.onnx"));
    EXPECT_FALSE(fs::exists(folder() / "AudioEncoder.onnx"));
}

TEST_F(CtcModelsHubTest, DownloadReturnsAtOnceForACompleteFolderUnlessForced) {
    // The files are copied in locally and nothing is published yet, so the early return has to
    // rest on the folder alone.
    copyBaseSet(folder());
    {
        dltest::LogCapture logs;
        EXPECT_EQ(CtcModels::download(folder()), folder());
        EXPECT_TRUE(logs.contains("Preparing CTC models (Parakeet CTC 110M (hybrid)) at: " + folder().string()));
        EXPECT_TRUE(logs.contains("CTC models already present at: " + folder().string()));
        EXPECT_TRUE(hub.requests().empty());
    }
    publishBase();
    // This name is not among the published files, so it can disappear only if the folder itself is
    // cleared; overwriting the files in place would leave it.
    writeFile(folder() / "stale.txt", "old");
    dltest::LogCapture logs;
    EXPECT_EQ(CtcModels::download(folder(), CtcModelVariant::ctc110m, true), folder());
    EXPECT_FALSE(fs::exists(folder() / "stale.txt"));  // the folder was replaced
    EXPECT_TRUE(CtcModels::modelsExist(folder()));
    EXPECT_TRUE(logs.contains("Successfully downloaded CTC models (Parakeet CTC 110M (hybrid))"));

    // Forced on a missing folder: nothing to remove, everything fetched.
    fs::remove_all(folder());
    EXPECT_EQ(CtcModels::download(folder(), CtcModelVariant::ctc110m, true), folder());
    EXPECT_TRUE(CtcModels::modelsExist(folder()));
}

TEST_F(CtcModelsHubTest, DownloadAndLoadUsesTheDefaultFolder) {
    publishBase();
    // The first variable sends downloads to the fake hub, and the second moves the default folder
    // into the scratch directory, away from the user's real data.
    ScopedEnvironment data{{"REGISTRY_URL", hub.baseURL()}, {"XDG_DATA_HOME", (scratch / "data").string()}};
    const auto loaded = CtcModels::downloadAndLoad();
    EXPECT_EQ(loaded.directory(), scratch / "data" / "Ombrisonic" / "Models" / "parakeet-ctc-110m-coreml");
    EXPECT_TRUE(CtcModels::modelsExist(*loaded.directory()));
}

}  // namespace ctc_models_tests
}  // namespace ombrisonic
