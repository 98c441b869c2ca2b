/*
 * Runs the small-model manager and its pack downloader against tiny fixture packs and a fake hub,
 * so that samples, error payloads and log lines can be compared exactly. The manager tests that
 * load a pack speak short texts with fixed seeds and drain the resulting sessions. The download
 * tests publish a pack on the hub, let initialize() fetch it into a scratch folder, then damage
 * that folder to see when it is fetched again. Steps inside a test build on each other: a file
 * removed or a counter reset early gives the later checks their meaning.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallDownloader.h"
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallManager.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include "HubFixture.h"
#include "LogCapture.h"
#include "SmallPackFixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace ombrisonic {
namespace {

using Precision = PocketTtsSmallMimiPrecision;
namespace Downloader = PocketTtsSmallDownloader;
constexpr const char* smallRepoId = "Glimmerstrands/pocket-tts-coreml";

// Turns the outcome of a call into one comparable string. The payload of a PocketTTSError is
// preferred, other exceptions give their what() text, and "ok" stands for no throw, so a call that
// wrongly succeeds fails the comparison instead of passing unnoticed.
std::string errorPayload(const std::function<void()>& action) {
    try {
        action();
    } catch (const PocketTTSError& error) {
        return error.payload();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "ok";
}

// Pulls frames until nextFrame() returns nothing and joins their samples, which drops the frame
// boundaries. The session is used up afterwards. Callers may pass a dereferenced temporary, since
// it lives until the end of the full expression.
std::vector<float> concatenated(PocketTtsSmallSession& session) {
    std::vector<float> samples;
    while (auto frame = session.nextFrame()) samples.insert(samples.end(), frame->samples.begin(), frame->samples.end());
    return samples;
}

TEST(PocketTtsSmallManagerTest, DefaultsAndTheUninitializedState) {
    PocketTtsSmallManager english(PocketTtsSmallModel::english7m);
    EXPECT_EQ(english.defaultVoice(), "alba");
    EXPECT_EQ(PocketTtsSmallManager(PocketTtsSmallModel::tresko31m).defaultVoice(), "default");
    EXPECT_EQ(PocketTtsSmallManager(PocketTtsSmallModel::tresko31m, "zoe").defaultVoice(), "zoe");
    EXPECT_FALSE(english.isInitialized());
    EXPECT_EQ(english.arch(), std::nullopt);
    const std::string message = "PocketTTS small model not initialized";
    // Each entry point that needs a pack has to fail with the same message before a load, while
    // the default voice can be read and changed without one.
    EXPECT_EQ(errorPayload([&] { english.availableVoices(); }), message);
    EXPECT_EQ(errorPayload([&] { english.makeSession(); }), message);
    EXPECT_EQ(errorPayload([&] { english.synthesizeSamples("Hi."); }), message);
    english.setDefaultVoice("other");
    EXPECT_EQ(english.defaultVoice(), "other");
}

TEST(PocketTtsSmallManagerTest, LoadsSpeaksAndKeepsAPackOnFailure) {
    dltest::LogCapture log;
    PocketTtsSmallManager manager(PocketTtsSmallModel::english18m, std::nullopt, platform::ml::ComputeUnits::cpuOnly,
                                  Precision::fp16Fused);
    manager.load(smalltest::englishPack());
    EXPECT_TRUE(manager.isInitialized());
    EXPECT_EQ(manager.arch()->dModel, 16);
    // The dimensions in the log line come from the pack's arch.json (d_model 16, 2 layers), and
    // the precision appears under its raw value rather than its enumerator name.
    EXPECT_EQ(log.countStartingWith("Loaded PocketTTS english_18m_2026-10 (16-d, 2L, mimi fp16-fused) in "), 1u);
    EXPECT_EQ(manager.availableVoices(), (std::vector<std::string>{"alba", "other"}));
    // A load from an empty folder must fail without dropping the pack already held. The syntheses
    // below run after this failure, so they also prove that the earlier pack still works.
    tvtest::ScratchDir empty;
    EXPECT_EQ(errorPayload([&] { manager.load(empty.path()); }), "arch.json missing in " + empty.path().string());
    EXPECT_TRUE(manager.isInitialized());

    // The stream, the samples and the WAV image agree.
    auto stream = manager.synthesizeStreaming("Hello world.", std::nullopt, 0.5F, 11);
    const auto streamed = concatenated(*stream);
    // Text, temperature 0.5 and seed 11 match the streaming call, and the last argument turns
    // de-essing off. With any of these changed the samples need not be equal.
    const auto samples = manager.synthesizeSamples("Hello world.", std::nullopt, 0.5F, 11, false);
    EXPECT_EQ(samples, streamed);
    // A fixture frame holds 8 samples, so size / 8 is the frame count. The count of one covers
    // both calls above: streaming and collecting samples together write this line once.
    EXPECT_EQ(log.countStartingWith("english_18m_2026-10: " + std::to_string(samples.size() / 8) + " frames, "), 1u);
    // De-essing may change sample values but never the length, so the two results must agree in
    // size and differ in content.
    const auto deEssed = manager.synthesizeSamples("Hello world.", std::nullopt, 0.5F, 11, true);
    ASSERT_EQ(deEssed.size(), samples.size());
    EXPECT_NE(deEssed, samples);
    const auto wav = manager.synthesize("Hello world.", std::nullopt, 0.5F, 11);
    // The image is a 44-byte WAV header followed by two bytes per sample: 80 samples would give 44
    // + 160 = 204 bytes.
    EXPECT_EQ(wav.size(), 44 + 2 * samples.size());
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    tvtest::ScratchDir out;
    // The target already exists with three bytes in it. If the writer appended instead of
    // replacing, the size check below would be off by three.
    smalltest::writeText(out / "speech.wav", "old");
    manager.synthesizeToFile("Hello world.", out / "speech.wav", std::nullopt, 0.5F, 11);
    EXPECT_EQ(smalltest::readBytes(out / "speech.wav").size(), wav.size());
}

TEST(PocketTtsSmallManagerTest, AVoiceIsConditionedOncePerLoadedPack) {
    smalltest::PackCopy pack;
    PocketTtsSmallManager manager(PocketTtsSmallModel::english18m, "other", platform::ml::ComputeUnits::cpuOnly);
    manager.load(pack.path());
    // No voice is named, so this conditions the manager's default, "other"; the next line
    // conditions "alba" by name. The two voice files lie in different folders, so both places are
    // covered.
    const auto first = concatenated(*manager.synthesizeStreaming("Hi.", std::nullopt, 0.0F, 1));
    const auto alba = manager.makeSession("alba", 0.0F, 1);
    // Both voices are cached: their files are no longer read, nothing is conditioned again.
    std::filesystem::remove(pack / "voices/other.safetensors");
    std::filesystem::remove(pack / "constants_bin/alba.safetensors");
    EXPECT_EQ(concatenated(*manager.synthesizeStreaming("Hi.", std::nullopt, 0.0F, 1)), first);
    EXPECT_NO_THROW(manager.makeSession("alba"));
    // More than 8 samples means more than one frame, so the equality above was not reached by two
    // empty or cut-off streams.
    EXPECT_GT(first.size(), 8u);
    // A new load empties the cache.
    manager.load(pack.path());
    // The removed files are still gone, so a voice that is no longer cached has to be read and
    // fails. The load itself succeeded without them, which shows that voices are read on demand.
    EXPECT_EQ(errorPayload([&] { manager.makeSession(); }), "fileNotFound(\"voices/other.safetensors\")");
    EXPECT_EQ(errorPayload([&] { manager.makeSession("nobody"); }), "fileNotFound(\"voices/nobody.safetensors\")");
}

// Feeds one text to both model families. The captured enqueue lines show the text after
// preparation: the tresko manager spells out the degree sign, the English one leaves it as
// written.
TEST(PocketTtsSmallManagerTest, TreskoSessionsNormalizeTheirText) {
    dltest::LogCapture log;
    PocketTtsSmallManager tresko(PocketTtsSmallModel::tresko31m, std::nullopt, platform::ml::ComputeUnits::cpuOnly);
    tresko.load(smalltest::treskoPack());
    concatenated(*tresko.synthesizeStreaming("It was 1\u00B0C", std::nullopt, 0.0F, 1));
    PocketTtsSmallManager english(PocketTtsSmallModel::english18m, std::nullopt, platform::ml::ComputeUnits::cpuOnly);
    english.load(smalltest::englishPack());
    concatenated(*english.synthesizeStreaming("It was 1\u00B0C", std::nullopt, 0.0F, 1));
    EXPECT_EQ(log.countStartingWith("Small session enqueued 'It was 1 degree Celsius', "), 1u);
    EXPECT_EQ(log.countStartingWith("Small session enqueued 'It was 1\u00B0C', "), 1u);
}

TEST(PocketTtsSmallDownloaderTest, SkipTable) {
    // True means the file is left out of the download. Names are matched as whole path components
    // at any depth: "constants" is skipped even inside a model folder, while "constants_bin" is
    // kept. An empty component, as in "a//b", does no harm, and an empty path is not skipped.
    const std::vector<std::pair<std::string, bool>> cases{
        {"v4/english_18m_2026-10/mimi_encoderv2.mlmodelc/model.mil", true},
        {"v4/english_18m_2026-10/mimi_encoderv2.onnx", true},
        {"v4/english_18m_2026-10/flowlm.mlpackage/Data/weights.bin", true},
        {"v4/english_18m_2026-10/samples/alba.wav", true},
        {"v4/english_18m_2026-10/.DS_Store", true},
        {"v4/english_18m_2026-10/constants/alba.bin", true},
        {"v4/english_18m_2026-10/manifest.json", true},
        {"v4/english_18m_2026-10/pocket_state.mlmodelc/model.mil", false},
        {"v4/english_18m_2026-10/mimi_decoder.mlmodelc/coremldata.bin", false},
        {"v4/english_18m_2026-10/pocket_state.prefill.onnx", false},
        {"v4/english_18m_2026-10/pocket_state.generate_decode.onnx", false},
        {"v4/english_18m_2026-10/mimi_decoder.onnx", false},
        {"v4/english_18m_2026-10/mimi_decoder.fp16.onnx", true},
        {"v4/english_18m_2026-10/constants_bin/alba.safetensors", false},
        {"v4/english_18m_2026-10/voices/other.safetensors", false},
        {"v4/english_18m_2026-10/arch.json", false},
        {"v4/english_18m_2026-10/pocket_state.json", false},
        {"pocket_state.mlmodelc/weights/constants/x", true},
        {"a//b/.DS_Store", true},
        {"", false},
    };
    for (const auto& [path, skipped] : cases) EXPECT_EQ(Downloader::shouldSkip(path), skipped) << path;
}

class PocketTtsSmallPackDownloadTest : public dltest::HubTest {
protected:
    // The committed pack's files as the repository serves them, plus files a pack leaves out.
    std::map<std::string, std::string> served(const std::filesystem::path& pack, const std::string& folder) {
        // Keys are repository paths, the folder joined with the path relative to the pack. The
        // three files added at the end all match the skip rules, so a test can check that they are
        // not fetched.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(pack)) {
            if (!entry.is_regular_file()) continue;
            files[folder + "/" + std::filesystem::relative(entry.path(), pack).string()] = dltest::readFile(entry.path());
        }
        files[folder + "/mimi_encoderv2.onnx"] = "unused";
        files[folder + "/manifest.json"] = "{}";
        files[folder + "/samples/alba.wav"] = "RIFF";
        return files;
    }
    // Counts hub requests for one file on the main revision, which tells a file that was never
    // requested from one that was fetched and then dropped.
    std::size_t requestsFor(const std::string& path) {
        return hub.count(dltest::FakeHub::resolveTarget(smallRepoId, "main", path));
    }
};

TEST_F(PocketTtsSmallPackDownloadTest, DownloadsAnIncompletePackAndLoadsIt) {
    publish(smallRepoId, "main", served(smalltest::englishPack(), "v4/english_18m_2026-10"));
    // Atomic, so the count holds even if the handler is called from another thread.
    std::atomic<int> progress{0};
    PocketTtsSmallManager manager(PocketTtsSmallModel::english18m, std::nullopt, platform::ml::ComputeUnits::cpuOnly);
    manager.initialize(scratch.path(), [&](const DownloadProgress&) { ++progress; });
    EXPECT_TRUE(manager.isInitialized());
    EXPECT_GT(progress.load(), 0);
    // The local folder repeats the model's repository subdirectory below Models/pocket-tts in the
    // given base directory.
    const auto pack = scratch / "Models/pocket-tts/v4/english_18m_2026-10";
    EXPECT_EQ(Downloader::packFolder(PocketTtsSmallModel::english18m, scratch.path()), pack);
    EXPECT_TRUE(std::filesystem::exists(pack / "voices/other.safetensors"));
    EXPECT_FALSE(std::filesystem::exists(pack / "mimi_encoderv2.onnx"));
    EXPECT_FALSE(std::filesystem::exists(pack / "manifest.json"));
    EXPECT_EQ(requestsFor("v4/english_18m_2026-10/samples/alba.wav"), 0u);
    EXPECT_FALSE(concatenated(*manager.synthesizeStreaming("Hi.", std::nullopt, 0.0F, 1)).empty());

    // Complete now: nothing is fetched, the handler stays silent, the cache is named.
    dltest::LogCapture log;
    const auto before = fileRequests();
    // The first download left this above zero, so it has to be reset before a silent handler can
    // be observed.
    progress = 0;
    EXPECT_EQ(Downloader::ensurePack(PocketTtsSmallModel::english18m, scratch.path(),
                                     [&](const DownloadProgress&) { ++progress; }),
              pack);
    EXPECT_EQ(fileRequests(), before);
    EXPECT_EQ(progress.load(), 0);
    EXPECT_TRUE(log.contains("PocketTTS english_18m_2026-10 pack found in cache"));

    // Only the default voice's snapshot missing: the pack is incomplete, whatever voice the manager speaks.
    std::filesystem::remove(pack / "constants_bin/alba.safetensors");
    // This manager speaks "other", whose file is still present. The download must run all the
    // same, because completeness is judged by the model's default voice, "alba".
    PocketTtsSmallManager other(PocketTtsSmallModel::english18m, "other", platform::ml::ComputeUnits::cpuOnly);
    other.initialize(scratch.path());
    EXPECT_TRUE(std::filesystem::exists(pack / "constants_bin/alba.safetensors"));
    EXPECT_TRUE(log.contains("Downloading PocketTTS english_18m_2026-10 pack (v4/english_18m_2026-10)..."));
    // An interrupted model download leaves a ".partial": not complete either.
    smalltest::writeText(pack / "pocket_state.prefill.onnx.partial", "x");
    Downloader::ensurePack(PocketTtsSmallModel::english18m, scratch.path());
    // One download came from the manager above and one from this call. The very first download ran
    // before the log capture started and is not counted.
    EXPECT_EQ(log.countStartingWith("Downloading PocketTTS english_18m_2026-10 pack"), 2u);
}

TEST_F(PocketTtsSmallPackDownloadTest, RequiredFilesAndOfflineFailure) {
    // The list ends with the snapshot of the model's own default voice, which is "default" for
    // tresko and not "alba".
    EXPECT_EQ(Downloader::requiredFiles(PocketTtsSmallModel::tresko31m).back(), "constants_bin/default.safetensors");
    EXPECT_EQ(Downloader::requiredFiles(PocketTtsSmallModel::english2m).size(), 7u);
    DownloadUtils::setOfflineMode(true);
    PocketTtsSmallManager manager(PocketTtsSmallModel::tresko31m);
    // The scratch folder holds no pack and offline mode forbids fetching one, so initialize() must
    // throw. Which exception it is stays open; what matters is that the manager remains
    // uninitialized.
    EXPECT_ANY_THROW(manager.initialize(scratch.path()));
    EXPECT_FALSE(manager.isInitialized());
}

}  // namespace
}  // namespace ombrisonic
