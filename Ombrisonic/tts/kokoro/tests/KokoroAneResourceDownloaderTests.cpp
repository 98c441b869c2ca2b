/*
 * Tests how model folders and voice packs reach the disk, using a fake hub whose request counts
 * reveal cache hits. Model downloads are judged by the presence of required files, and variants
 * that share a folder share its contents. A voice is looked up locally, then as a binary table
 * and, for the shared English folder, as JSON converted to the same bytes. Voice names are cleaned
 * before any of this, since they become part of a path.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneResourceDownloader.h"
#include "ombrisonic/tts/kokoro/KokoroAneVoicePack.h"

#include "HubFixture.h"
#include "LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
namespace D = KokoroAneResourceDownloader;
constexpr const char* kokoroRepoId = "Glimmerstrands/kokoro-82m-coreml";

// Row r holds marker + r, so packs with different markers differ throughout. packJson() with the
// same marker describes the same table.
std::string packBytes(float marker) {
    std::vector<float> values(KokoroAneVoicePack::elementCount);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = marker + float(i / 256);
    const auto bytes = KokoroAneVoicePack(values).binaryData();
    return std::string(bytes.begin(), bytes.end());
}

// Keys run from "1" to "510" and key k holds row k - 1. The values are small whole numbers, which
// survive the trip through JSON text exactly, so the converted file can be compared byte for byte.
std::string packJson(float marker) {
    nlohmann::json json = nlohmann::json::object();
    for (int k = 1; k <= 510; ++k) json[std::to_string(k)] = std::vector<float>(256, marker + float(k - 1));
    return json.dump();
}

class KokoroAneDownloadTest : public dltest::HubTest {
protected:
    // The English repository folder: every required file, each non-empty.
    std::map<std::string, std::string> englishFolder() {
        std::map<std::string, std::string> files;
        // Placeholder text is enough here because the downloader is tested on files being present,
        // not on models loading. The vocabulary and the voice get real contents afterwards.
        for (const auto& name : D::requiredFiles(KokoroAneVariant::Case::english)) files["ANE/" + name] = "model " + name;
        files["ANE/vocab.json"] = R"({"a": 1})";
        files["ANE/af_heart.bin"] = packBytes(0);
        return files;
    }
    std::size_t voiceRequests(const std::string& path) {
        return hub.count(dltest::FakeHub::resolveTarget(kokoroRepoId, "main", path));
    }
};

TEST_F(KokoroAneDownloadTest, ModelsDownloadOnceThenComeFromTheCache) {
    dltest::LogCapture logs;
    publish(kokoroRepoId, "main", englishFolder());
    const auto dir = D::ensureModels(KokoroAneVariant::Case::english, models);
    EXPECT_EQ(dir, models / "kokoro-82m-coreml/ANE");
    EXPECT_TRUE(fs::exists(dir / "KokoroAlbert.onnx"));
    EXPECT_EQ(logs.countStartingWith("Downloading [kokoro-82m-coreml] Kokoro models (english) from HuggingFace..."), 1u);
    const auto afterFirst = fileRequests();
    EXPECT_GT(afterFirst, 0u);

    // Spanish shares the folder: found in the cache, no request.
    EXPECT_EQ(D::ensureModels(KokoroAneVariant::Case::spanish, models), dir);
    EXPECT_EQ(fileRequests(), afterFirst);
    EXPECT_TRUE(logs.contains("[kokoro-82m-coreml] Kokoro models (spanish) found in cache at " + dir.string()));

    // A missing required file brings the folder back.
    fs::remove(dir / "KokoroTail_v2.onnx");
    D::ensureModels(KokoroAneVariant::Case::french, models);
    EXPECT_TRUE(fs::exists(dir / "KokoroTail_v2.onnx"));
    EXPECT_GT(fileRequests(), afterFirst);
}

TEST_F(KokoroAneDownloadTest, VoiceNamesAreCleanedBeforeTheyBecomePaths) {
    // Separators and dots disappear, so "../x" cannot leave the voice folder, while underscores
    // and accented letters stay.
    const std::pair<std::string, std::string> rows[] = {
        {"af_heart", "af_heart"}, {"af-heart", "afheart"}, {"../x", "x"}, {"é_1", "é_1"}, {"a b/c.d", "abcd"}};
    for (const auto& [raw, cleaned] : rows) EXPECT_EQ(D::cleanVoiceName(raw), cleaned) << raw;
    try {
        // Cleaning leaves nothing of this name, and the call fails before a request is made. The
        // message quotes the raw name.
        D::ensureVoicePack("---", models, KokoroAneVariant::Case::english);
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_STREQ(e.what(), "KokoroAne download failed: Invalid voice name: ---");
    }
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(KokoroAneDownloadTest, VoiceTableThenJsonFallback) {
    dltest::LogCapture logs;
    const auto repoDir = models / "kokoro-82m-coreml/ANE";
    hub.serveFile(kokoroRepoId, "main", "ANE/af_bella.bin", dltest::FakeFile::of(packBytes(3)));
    EXPECT_EQ(D::ensureVoicePack("af_bella", repoDir, KokoroAneVariant::Case::english), repoDir / "af_bella.bin");
    EXPECT_EQ(dltest::readFile(repoDir / "af_bella.bin"), packBytes(3));
    // The size follows from the table: 510 rows of 256 four-byte floats are 522,240 bytes, or
    // exactly 510 KB.
    EXPECT_TRUE(logs.contains("Downloaded voice pack 'af_bella' (510 KB)"));

    // A table one byte short counts as absent: the JSON form is converted instead.
    auto shortTable = packBytes(5);
    shortTable.pop_back();
    hub.serveFile(kokoroRepoId, "main", "ANE/af_sky.bin", dltest::FakeFile::of(shortTable));
    hub.serveFile(kokoroRepoId, "main", "voices/af_sky.json", dltest::FakeFile::of(packJson(5)));
    const auto sky = D::ensureVoicePack("af_sky", repoDir, KokoroAneVariant::Case::english);
    EXPECT_EQ(dltest::readFile(sky), packBytes(5));  // byte-identical to the table form
    EXPECT_EQ(logs.countStartingWith("Converted voice pack 'af_sky' from voices/af_sky.json ("), 1u);

    // Present files are returned without a request, whatever their size.
    const auto before = hub.requests().size();
    // A one-byte file is accepted because the size check applies to downloads, not to files
    // already in place.
    dltest::writeFile(repoDir / "af_nova.bin", "x");
    EXPECT_EQ(D::ensureVoicePack("af_nova", repoDir, KokoroAneVariant::Case::english), repoDir / "af_nova.bin");
    D::ensureVoicePack("af_bella", repoDir, KokoroAneVariant::Case::english);
    EXPECT_EQ(hub.requests().size(), before);
}

TEST_F(KokoroAneDownloadTest, SubfolderVariantsHaveNoJsonFallback) {
    const auto repoDir = models / "kokoro-82m-coreml/ANE-zh";
    hub.serveFile(kokoroRepoId, "main", "ANE-zh/voices/zf_001.bin", dltest::FakeFile::of(packBytes(1)));
    EXPECT_EQ(D::ensureVoicePack("zf_001", repoDir, KokoroAneVariant::Case::mandarin), repoDir / "voices/zf_001.bin");

    auto shortTable = packBytes(2);
    shortTable.pop_back();
    hub.serveFile(kokoroRepoId, "main", "ANE-zh/voices/zf_002.bin", dltest::FakeFile::of(shortTable));
    // The JSON form is served as well, so the error shows that this variant does not look for it;
    // the zero request count below confirms that.
    hub.serveFile(kokoroRepoId, "main", "voices/zf_002.json", dltest::FakeFile::of(packJson(2)));
    try {
        D::ensureVoicePack("zf_002", repoDir, KokoroAneVariant::Case::mandarin);
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_EQ(e.errorCase(), KokoroAneError::Case::voiceNotFound);
    }
    EXPECT_EQ(voiceRequests("voices/zf_002.json"), 0u);
    // The rejected short table must not stay on disk, or the next call would take it for a present
    // voice.
    EXPECT_FALSE(fs::exists(repoDir / "voices/zf_002.bin"));

    // English with neither form: not found, listing the English voices.
    try {
        // French uses the English folder and therefore tries the JSON form too: one request for it
        // is counted before the voice is reported as not found.
        D::ensureVoicePack("af_none", models / "kokoro-82m-coreml/ANE", KokoroAneVariant::Case::french);
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_STREQ(e.what(), "KokoroAne voice 'af_none' is not available for the french variant. Available: ff_siwis");
    }
    EXPECT_EQ(voiceRequests("voices/af_none.json"), 1u);
}

}  // namespace
}  // namespace ombrisonic
