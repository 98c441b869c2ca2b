/*
 * Tests the downloader for language packs, voices and Mimi encoders against a fake hub that
 * records requests. A test publishes a map of repository paths to file contents, calls the
 * downloader with a local directory, then checks the files on disk, the captured log and the
 * request counts. The counts separate a cached pack from a fetched one, which the files alone
 * could not show. Missing required models throw, whereas optional repair files that cannot be
 * fetched leave a log line and a usable pack.
 */
#include "ombrisonic/tts/pockettts/PocketTtsResourceDownloader.h"

#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include "HubFixture.h"
#include "LogCapture.h"
#include "SafetensorsWriter.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
namespace D = PocketTtsResourceDownloader;
constexpr const char* pocketRepoId = "Glimmerstrands/pocket-tts-coreml";

// Builds a one-layer voice file in memory: an empty cache tensor and an offset, the pair that the
// loader turns into layers.at(0).
std::string voiceFileBytes() {
    tvtest::SafetensorsWriter writer;
    // The zero in the third dimension makes the element count 0, so the data list is empty to
    // match.
    writer.f32("transformer.layers.0.self_attn/cache", {2, 1, 0, 16, 64}, {});
    std::vector<std::uint8_t> offset(8, 0);
    // Safetensors numbers are little-endian, so 3 in the first of eight bytes is the I64 value 3
    // that VoicesAndEncoders reads back.
    offset[0] = 3;
    writer.raw("transformer.layers.0.self_attn/offset", "I64", {1}, offset);
    const auto bytes = writer.bytes();
    return {bytes.begin(), bytes.end()};
}

class PocketTtsDownloadTest : public dltest::HubTest {
protected:
    // A German pack with the files the download must leave out.
    std::map<std::string, std::string> germanPack(const std::string& folder = "v2.1/german") {
        // The folder is part of every key, so two packs can be merged into one map and another
        // language needs only another argument.
        return {
            {folder + "/cond_prefill.onnx", "cond"},
            {folder + "/flowlm_step.onnx", "flow fp16"},
            {folder + "/flowlm_stepv2.onnx", "flow int8"},
            {folder + "/flowlm_step_ane.onnx", "flow ane"},
            {folder + "/flow_decoder_fused.onnx", "flow decoder"},
            {folder + "/mimi_decoder.onnx", "mimi"},
            {folder + "/mimi_encoderv3.onnx", "encoder"},
            {folder + "/constants_bin/bos_emb.bin", "bos"},
            {folder + "/constants_bin/bos_before_voice.bin", "row"},
            {folder + "/constants/x.bin", "old"},
            {folder + "/verify.wav", "wav"},
            {folder + "/.DS_Store", "ds"},
        };
    }
    // Counts requests for one repository path on main whether or not the hub has the file, so
    // failed fetches can be counted too.
    std::size_t requestsFor(const std::string& path) {
        return hub.count(dltest::FakeHub::resolveTarget(pocketRepoId, "main", path));
    }
};

TEST_F(PocketTtsDownloadTest, SkipFilter) {
    // The filter is given the required names, so the same path can be kept for one placement and
    // skipped for another: cond_prefill.onnx is skipped for aneState but downloaded for gpu.
    const auto required = D::requiredNames(PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu);
    const std::pair<const char*, bool> rows[] = {
        {"v2.1/german/.DS_Store", true},
        {"v2.1/german/verify.wav", true},
        {"v2.1/german/flow_decoder.mlpackage", true},
        {"v2.1/german/flow_decoder.mlpackage/Manifest.json", true},
        {"v2.1/german/constants/x.bin", true},
        {"v2.1/german/flowlm_stepv2.onnx", true},
        {"v2.1/german/mimi_encoderv3.onnx", true},
        {"v2.1/german/constants_bin/bos_emb.bin", false},
        {"v2.1/german/flowlm_step.onnx", false},
        {"v2.1/german/notes.txt", false},
    };
    // constants/ is dropped while constants_bin/ stays, so the folder match must cover the whole
    // name. An unknown file such as notes.txt is kept: the filter removes known extras and
    // unneeded models, it is not a list of what is allowed.
    for (const auto& [path, skipped] : rows) EXPECT_EQ(D::shouldSkipRemoteFile(path, required), skipped) << path;
    // Function files of a required model are its own.
    const auto state = D::requiredNames(PocketTtsPrecision::fp16, PocketTtsModelPlacement::aneState);
    // A state model can arrive as separate prefill and generate files, so the filter has to accept
    // more than one file for it.
    EXPECT_FALSE(D::shouldSkipRemoteFile("v2.1/german/pocket_state.prefill.onnx", state));
    EXPECT_TRUE(D::shouldSkipRemoteFile("v2.1/german/cond_prefill.onnx", state));
}

TEST_F(PocketTtsDownloadTest, DownloadsAPackOnceThenRepairsTheCache) {
    publish(pocketRepoId, "main", germanPack());
    dltest::LogCapture logs;
    const auto pack = D::ensureModels(PocketTtsLanguage::german, models, PocketTtsPrecision::fp16,
                                      PocketTtsModelPlacement::gpu);
    // The repository folder v2.1/german is kept below pocket-tts, so languages do not share a
    // directory.
    EXPECT_EQ(pack, models / "pocket-tts" / "v2.1" / "german");
    EXPECT_TRUE(logs.contains("Downloading PocketTTS german (fp16) language pack from HuggingFace (v2.1/german)..."));
    for (const char* present : {"cond_prefill.onnx", "flowlm_step.onnx", "constants_bin/bos_emb.bin"}) {
        EXPECT_TRUE(fs::exists(pack / present)) << present;
    }
    for (const char* absent : {"flowlm_stepv2.onnx", "flowlm_step_ane.onnx", "mimi_encoderv3.onnx", "constants",
                               "verify.wav", ".DS_Store"}) {
        EXPECT_FALSE(fs::exists(pack / absent)) << absent;
    }
    // Absence on disk could also mean that the file was deleted after a download; the zero count
    // shows that it was not fetched.
    EXPECT_EQ(requestsFor("v2.1/german/verify.wav"), 0u);
    // Baseline for the cached run: the second ensureModels must leave this count unchanged, even
    // though it has a stray file to remove.
    const auto afterDownload = fileRequests();

    // Cached: a stray int8 variant is removed, German takes no projection files.
    dltest::writeFile(pack / "flowlm_stepv2.onnx", "stale");
    EXPECT_EQ(D::ensureModels(PocketTtsLanguage::german, models, PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu),
              pack);
    EXPECT_TRUE(logs.contains("PocketTTS german (fp16) models found in cache"));
    EXPECT_TRUE(logs.contains("Removed unused PocketTTS variant on disk: flowlm_stepv2.onnx"));
    EXPECT_FALSE(fs::exists(pack / "flowlm_stepv2.onnx"));
    EXPECT_EQ(fileRequests(), afterDownload);

    // A missing begin-of-voice row is fetched again; a failed fetch only warns.
    fs::remove(pack / "constants_bin/bos_before_voice.bin");
    // The models are still there, so the pack counts as cached and the missing row is restored by
    // the repair step.
    D::ensureModels(PocketTtsLanguage::german, models, PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu);
    EXPECT_TRUE(fs::exists(pack / "constants_bin/bos_before_voice.bin"));

    // A cached Italian pack the hub does not have: the repair fails, the pack is still used.
    const auto italian = models / "pocket-tts/v2.1/italian";
    // A pack counts as cached when its required names exist, so placeholder contents are enough.
    // constants_bin is a directory and the rest are files; leaving one out would start a download
    // that this hub cannot serve.
    for (const auto& name : D::requiredNames(PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu)) {
        if (name == "constants_bin") {
            fs::create_directories(italian / name);
        } else {
            dltest::writeFile(italian / name, "model");
        }
    }
    EXPECT_EQ(D::ensureModels(PocketTtsLanguage::italian, models, PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu),
              italian);
    EXPECT_EQ(logs.countStartingWith("Failed to backfill bos_before_voice.bin for italian: "), 1u);
}

TEST_F(PocketTtsDownloadTest, ProjectionRepairsOnlyWhereTheyApply) {
    auto files = germanPack("v2.1/german_24l");
    publish(pocketRepoId, "main", files);
    dltest::LogCapture logs;
    const auto pack = D::ensureModels(PocketTtsLanguage::german24L, models, PocketTtsPrecision::fp16,
                                      PocketTtsModelPlacement::gpu);
    // The published pack has no projection files. This one is looked for at the repository root,
    // not under the language folder; the request fails once and the call still returns the pack.
    EXPECT_EQ(requestsFor("encoder_recover_pinv.bin"), 1u);
    EXPECT_EQ(logs.countStartingWith("Failed to fetch encoder_recover_pinv.bin: "), 1u);
    D::ensureModels(PocketTtsLanguage::german24L, models, PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu);
    // Two ensureModels calls have run by now, yet this file has been requested once. Its 404 is
    // logged as a note and does not stop the pack from being used.
    EXPECT_EQ(requestsFor("v2.1/german_24l/constants_bin/speaker_proj_weight.bin"), 1u);
    EXPECT_TRUE(logs.contains("No speaker_proj_weight.bin for german_24l (Unexpected response (status 404) while "
                              "downloading speaker_proj_weight.bin (german_24l)); voice cloning there is unaffected or "
                              "unsupported."));
    EXPECT_TRUE(fs::exists(pack / "cond_prefill.onnx"));
}

TEST_F(PocketTtsDownloadTest, StatePacksNeedTheStateModel) {
    // German is published without the state model, Spanish with its two function files.
    auto files = germanPack();
    auto spanish = germanPack("v2.1/spanish");
    spanish["v2.1/spanish/pocket_state.prefill.onnx"] = "prefill";
    spanish["v2.1/spanish/pocket_state.generate.onnx"] = "generate";
    // insert keeps the existing entry when keys are equal; the two folders differ, so nothing is
    // lost here.
    files.insert(spanish.begin(), spanish.end());
    publish(pocketRepoId, "main", files);

    const auto german = models / "pocket-tts" / "v2.1" / "german";
    try {
        // The download itself goes through; the check for the state model comes after it, which is
        // why files are found on disk once the error is caught.
        D::ensureModels(PocketTtsLanguage::german, models, PocketTtsPrecision::fp16, PocketTtsModelPlacement::aneState);
        FAIL();
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.code(), PocketTTSError::Code::modelNotFound);
        // The payload is compared whole because it tells the user where to install the model: the
        // path in it must be the pack folder.
        EXPECT_EQ(error.payload(),
                  "pocket_state.mlmodelc is required for the `.aneState` placement but is not published upstream. "
                  "Install the Trial 23 multifunction artifact (corvina bench_pipeline_mlstate.py, "
                  "pocket_flowlm_mf_state.mlmodelc) at " + german.string() + ".");
    }
    // The skip filter fetched only what the state placement uses.
    EXPECT_TRUE(fs::exists(german / "mimi_decoder.onnx"));
    EXPECT_TRUE(fs::exists(german / "constants_bin/bos_emb.bin"));
    // The gpu placement downloads the first two of these; here they must not even be requested.
    for (const char* skipped : {"cond_prefill.onnx", "flowlm_step.onnx", "flow_decoder_fused.onnx"}) {
        EXPECT_FALSE(fs::exists(german / skipped)) << skipped;
        EXPECT_EQ(requestsFor(std::string("v2.1/german/") + skipped), 0u) << skipped;
    }

    // Spanish has both function files, so the same placement now succeeds, also with int8.
    const auto pack =
        D::ensureModels(PocketTtsLanguage::spanish, models, PocketTtsPrecision::int8, PocketTtsModelPlacement::aneState);
    EXPECT_EQ(pack, models / "pocket-tts" / "v2.1" / "spanish");
    EXPECT_EQ(dltest::readFile(pack / "pocket_state.generate.onnx"), "generate");
    EXPECT_TRUE(fs::exists(pack / "pocket_state.prefill.onnx"));
    // The function files count as the model: the pack is cached now.
    const auto before = fileRequests();
    dltest::LogCapture logs;
    EXPECT_EQ(D::ensureModels(PocketTtsLanguage::spanish, models, PocketTtsPrecision::int8,
                              PocketTtsModelPlacement::aneState),
              pack);
    EXPECT_TRUE(logs.contains("PocketTTS spanish (int8) models found in cache"));
    EXPECT_EQ(fileRequests(), before);
}

TEST_F(PocketTtsDownloadTest, VoicesAndEncoders) {
    const auto voice = voiceFileBytes();
    publish(pocketRepoId, "main", {{"v2.1/german/constants_bin/alba.safetensors", voice}});
    const auto pack = models / "pocket-tts/v2.1/german";
    // ensureVoice takes the pack folder directly, so the test makes one without ensureModels; a
    // voice needs no model files beside it.
    fs::create_directories(pack / "constants_bin");
    try {
        // Nothing usable remains of this name once unsupported characters are dropped, so it is
        // refused before a request is made, as the empty request list shows.
        D::ensureVoice("???", PocketTtsLanguage::german, pack);
        FAIL();
    } catch (const PocketTTSError& error) {
        EXPECT_STREQ(error.what(), "Processing failed: Invalid voice name: ???");
    }
    EXPECT_TRUE(hub.requests().empty());
    dltest::LogCapture logs;
    // The exclamation mark is dropped and the voice becomes alba, for the request as well as for
    // the file name.
    const auto loaded = D::ensureVoice("alba!", PocketTtsLanguage::german, pack);
    EXPECT_EQ(loaded.cacheSnapshot->layers.at(0).offset, 3);
    EXPECT_TRUE(fs::exists(pack / "constants_bin/alba.safetensors"));
    // Integer division: a file under 1024 bytes is reported as 0 KB.
    EXPECT_TRUE(logs.contains("Downloaded voice 'alba' (" + std::to_string(voice.size() / 1024) + " KB)"));
    // The second call uses the file on disk, so the count stays at one.
    D::ensureVoice("alba", PocketTtsLanguage::german, pack);
    EXPECT_EQ(requestsFor("v2.1/german/constants_bin/alba.safetensors"), 1u);
    // A well-formed name that the hub lacks throws; there is no fallback to another voice.
    EXPECT_THROW(D::ensureVoice("marius", PocketTtsLanguage::german, pack), std::exception);

    EXPECT_FALSE(D::ensurePackMimiEncoder(PocketTtsLanguage::german, models).has_value());
    // Either message may explain the empty result, so the two counts are added and one in total is
    // required.
    EXPECT_EQ(logs.countStartingWith("Failed to fetch per-language Mimi encoder for german: ") +
                  logs.countStartingWith("Per-language Mimi encoder unavailable or incomplete for german"),
              1u);
    // Failure to fetch the shared encoder is an error, unlike the per-language one above, which
    // gives an empty result.
    EXPECT_THROW(D::ensureMimiEncoder(models), std::exception);
}

}  // namespace
}  // namespace ombrisonic
