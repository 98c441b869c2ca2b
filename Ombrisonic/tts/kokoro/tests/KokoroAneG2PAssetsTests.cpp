/*
 * Checks how the G2P data files are fetched from a fake hub, reused from disk and replaced when
 * unusable. Files are served or planted on disk, an ensure function runs, and the hub's request
 * counts and the captured log show what it did. Optional parts report their absence through an
 * empty or false result and a log line, while the plain lexicon call throws.
 */
#include "ombrisonic/tts/kokoro/KokoroAneG2PAssets.h"

#include "HubFixture.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
namespace D = KokoroAneResourceDownloader;
constexpr const char* g2pAssetsRepoId = "Glimmerstrands/kokoro-82m-coreml";

// Adds the Mandarin and Japanese folders to the hub fixture. Both are built from models, which the
// base class has ready before these members are initialized.
class KokoroAneG2PAssetsTest : public dltest::HubTest {
protected:
    fs::path zh = models / "kokoro-82m-coreml/ANE-zh";
    fs::path ja = models / "kokoro-82m-coreml/ANE-ja";
    void serve(const std::string& path, const std::string& body) {
        hub.serveFile(g2pAssetsRepoId, "main", path, dltest::FakeFile::of(body));
    }
    // Counts requests for a repository path, so 0 proves that the copy on disk was used.
    std::size_t served(const std::string& path) {
        return hub.count(dltest::FakeHub::resolveTarget(g2pAssetsRepoId, "main", path));
    }
};

TEST_F(KokoroAneG2PAssetsTest, MandarinTablesFetchedOnceAndOptionalPartsDegrade) {
    dltest::LogCapture logs;
    serve("ANE-zh/assets/pinyin_phrases.bin", "phrases");
    serve("ANE-zh/assets/pinyin_single.bin", "singles");
    bool progressCalled = false;
    const auto folder = D::ensureMandarinG2P(zh, [&](const DownloadProgress&) { progressCalled = true; });
    EXPECT_EQ(dltest::readFile(folder / "pinyin_single.bin"), "singles");
    // The second call finds both tables on disk and must not ask the hub again, hence the count of
    // 1 below.
    D::ensureMandarinG2P(zh);
    EXPECT_EQ(served("ANE-zh/assets/pinyin_single.bin"), 1u);
    EXPECT_FALSE(progressCalled);
    EXPECT_TRUE(logs.contains("Cached pinyin_single.bin (0 KB)"));

    // A missing transition table: the start table stays, segmentation is off.
    serve("ANE-zh/assets/jieba_hmm_start.bin", "start");
    // Segmentation needs both tables, so one of them is not enough for success. The start table
    // was still stored before the other failed and is kept.
    EXPECT_FALSE(D::ensureMandarinJiebaHmm(zh));
    EXPECT_TRUE(fs::exists(folder / "jieba_hmm_start.bin"));
    EXPECT_EQ(logs.countStartingWith("Jieba HMM asset 'jieba_hmm_trans.bin' unavailable ("), 1u);

    // Both polyphone text files but no model: dictionary-only.
    serve("ANE-zh/g2pw/vocab.txt", "[PAD]");
    serve("ANE-zh/g2pw/POLYPHONIC_CHARS.txt", "\xe8\xa1\x8c\tx");
    EXPECT_FALSE(D::ensureMandarinG2pw(zh));
    EXPECT_EQ(logs.countStartingWith("g2pW CoreML bundle missing at " + (zh / "g2pw/g2pw.onnx").string()), 1u);
    // The content is no real model, yet the call now succeeds: at this stage the presence of the
    // file decides.
    dltest::writeFile(zh / "g2pw/g2pw.onnx", "model");
    EXPECT_EQ(D::ensureMandarinG2pw(zh), zh / "g2pw");
}

TEST_F(KokoroAneG2PAssetsTest, JapaneseFilesFailingValidationAreFetchedAgain) {
    dltest::LogCapture logs;
    const auto folder = ja / "g2p";
    // These four valid files are put on disk first; matrix.bin is spoiled further down, after its
    // copy.
    for (const std::string name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin"}) {
        fs::create_directories(folder);
        fs::copy_file(tvtest::fixturePath("g2p/japanese/" + name), folder / name);
    }
    dltest::writeFile(folder / "ja_words.txt", "");  // empty: rejected
    serve("ANE-ja/assets/ja_words.txt", "words");
    dltest::writeFile(folder / "matrix.bin", "broken");
    serve("ANE-ja/assets/matrix.bin", dltest::readFile(tvtest::fixturePath("g2p/japanese/matrix.bin")));
    EXPECT_EQ(D::ensureJapaneseG2P(ja), folder);
    EXPECT_EQ(dltest::readFile(folder / "ja_words.txt"), "words");
    // sys.dic passed validation, so it is not requested. The two rejected files are fetched and
    // logged.
    EXPECT_EQ(served("ANE-ja/assets/sys.dic"), 0u);
    EXPECT_EQ(served("ANE-ja/assets/matrix.bin"), 1u);
    EXPECT_EQ(logs.countStartingWith("Cached Japanese G2P asset 'matrix.bin' rejected ("), 1u);
    EXPECT_EQ(logs.countStartingWith("Cached Japanese G2P asset 'ja_words.txt' rejected ("), 1u);
}

TEST_F(KokoroAneG2PAssetsTest, SharedLexiconsAndModels) {
    dltest::LogCapture logs;
    serve("gb_lexicon_cache.json", R"({"lower": {}})");
    EXPECT_EQ(D::ensureEnglishLexicon(models, true), models / "kokoro/gb_lexicon_cache.json");
    // A lexicon that cannot be fetched gives an empty result instead of an exception, and the
    // request count below shows that the fetch was tried.
    EXPECT_FALSE(D::ensureEnglishLexicon(models, false));  // the US file is not served
    EXPECT_EQ(served("us_lexicon_cache.json"), 1u);
    EXPECT_EQ(logs.countStartingWith("English lexicon cache unavailable ("), 1u);

    serve("MultilingualG2PDecoder.onnx", "decoder");
    serve("MultilingualG2PEncoder.onnx", "encoder");
    D::ensureMultilingualG2PAssets(models);
    const auto requests = hub.requests();
    // Guards the index below, which would wrap with fewer than two requests.
    ASSERT_GE(requests.size(), 2u);
    // The decoder is the last request but one, so it is fetched before the encoder.
    EXPECT_NE(requests[requests.size() - 2].target.find("Decoder"), std::string::npos);
    // An empty model file counts as missing and is fetched again.
    dltest::writeFile(models / "kokoro/MultilingualG2PEncoder.onnx", "");
    D::ensureMultilingualG2PAssets(models);
    // Only the emptied encoder is requested a second time; the decoder on disk is left alone.
    EXPECT_EQ(served("MultilingualG2PEncoder.onnx"), 2u);
    EXPECT_EQ(served("MultilingualG2PDecoder.onnx"), 1u);
    EXPECT_EQ(dltest::readFile(models / "kokoro/MultilingualG2PEncoder.onnx"), "encoder");
}

TEST_F(KokoroAneG2PAssetsTest, UnwritableSharedFolder) {
    // A regular file at this path keeps the folder from being created. The English call absorbs
    // the error, the general one passes it on, and both fail before any request reaches the hub.
    dltest::writeFile(models / "kokoro", "a file where the folder should be");
    EXPECT_FALSE(D::ensureEnglishLexicon(models, false));
    EXPECT_THROW(D::ensureLexiconCache("fr_lexicon_cache.json", models), fs::filesystem_error);
    EXPECT_TRUE(hub.requests().empty());
}

}  // namespace
}  // namespace ombrisonic
