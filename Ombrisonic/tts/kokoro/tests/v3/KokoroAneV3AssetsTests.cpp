/*
 * Tests how a pinned v3 release is fetched, verified, cached on disk and carried over from an
 * earlier revision. The fixture publishes a release on its hub, and a test then edits the
 * manifest, a cached file or a hub answer before asking for the assets again. Results are read
 * from the files under the release directory, from the hub's request counts and from exact error
 * texts. Files stay on disk between the calls of one test, so a later call sees what the earlier
 * one left, and the order of steps within a test matters.
 */
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Assets.h"

#include "KokoroV3HubRelease.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
namespace Assets = KokoroAneV3Assets;
using kokorov3test::HubRelease;

// Turns a failure into text so that tests can compare the whole message. Only KokoroAneError is
// caught; an exception of another type escapes and fails the test. A call that succeeds yields "no
// error", which then shows up in the failed comparison.
std::string downloadFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const KokoroAneError& e) {
        return e.what();
    }
    return "no error";
}

class V3AssetsTest : public dltest::HubTest {
protected:
    // The defaults ask for the English release with the folded route on and the other two switches
    // off.
    fs::path ensure(bool tailOnGPU = false, bool folded = true, bool float32 = false,
                    KokoroAneVariant variant = KokoroAneVariant::Case::english) {
        // The variant is last in this helper but first in the real call, so take care with the
        // order when adding a parameter.
        return Assets::ensurePinnedAssets(variant, models, tailOnGPU, folded, float32);
    }
    // Fixed to English, so it matches ensure() only while the variant keeps its default.
    fs::path releaseDir() const { return Assets::releaseDirectory(KokoroAneVariant::Case::english, models); }

    // `hub` belongs to the base class and is therefore constructed before this member, which needs
    // it at once.
    HubRelease release{hub};
};

TEST_F(V3AssetsTest, FetchesACompleteReleaseThenNeedsNoNetwork) {
    const auto dir = ensure();
    // The revision is one level of the path, so two releases never share a folder.
    EXPECT_EQ(dir, models / "kokoro-82m-coreml" / "ANE-v3" / kokorov3test::releaseRevision / "en");
    for (const auto* file : {"manifest.json", "fast/KokoroAlbert_128.onnx", "fold/KokoroGeneratorFold_240.onnx",
                             "decoder/KokoroDecoderPre_100.onnx", "fast/native-source.json", "vocab.json",
                             "base/KokoroAlbert.onnx", "base/KokoroTail_v2.onnx", "voices/af_heart.bin",
                             "base-index-v3.json"}) {
        EXPECT_TRUE(fs::exists(dir / file)) << file;
    }
    // The folded route does not need the source generator; the compiled folder's file is ignored.
    EXPECT_FALSE(fs::exists(dir / "fast/KokoroSourceGenerator.onnx"));
    EXPECT_FALSE(fs::exists(dir / "fold/KokoroGeneratorFold_100.mlmodelc"));
    // Counted after the first call, so the equality below means that the second call made no
    // request at all, not even for the manifest.
    const auto before = hub.requests().size();
    ensure();
    EXPECT_EQ(hub.requests().size(), before);
}

TEST_F(V3AssetsTest, SelectionFollowsTheConfiguration) {
    // With all three switches off, only the plain route's files are wanted: neither the fold, the
    // source generator nor the vocoder may appear.
    const auto dir = ensure(false, false, false);
    EXPECT_TRUE(fs::exists(dir / "fast/KokoroAlbert_16.onnx"));
    for (const auto* absent : {"decoder/KokoroDecoderPre_100.onnx", "fold/KokoroGeneratorFold_100.onnx",
                               "fast/native-source.json", "fast/KokoroSourceGenerator.onnx", "base/KokoroVocoder_v2.onnx"}) {
        EXPECT_FALSE(fs::exists(dir / absent)) << absent;
    }
    // The second call works on the same folder and adds what the new switches need. Folding is
    // still off, so the fold package must stay absent even though the source generator now
    // arrives.
    ensure(true, false, true);
    EXPECT_TRUE(fs::exists(dir / "fast/KokoroSourceGenerator.onnx"));
    EXPECT_FALSE(fs::exists(dir / "fold/KokoroGeneratorFold_100.onnx"));
    EXPECT_TRUE(fs::exists(dir / "base/KokoroVocoder_v2.onnx"));
    EXPECT_TRUE(fs::exists(dir / "vocoder-v2-index-v3.json"));
}

TEST_F(V3AssetsTest, OneChangedByteIsFetchedAgain) {
    const auto dir = ensure();
    const auto file = dir / "fast/KokoroAlbert_32.onnx";
    auto bytes = dltest::readFile(file);
    // Flipping one bit keeps the length the same, so a size check alone would accept the file;
    // only its digest gives the change away.
    bytes[10] ^= 1;
    dltest::writeFile(file, bytes);
    const auto target = dltest::FakeHub::resolveTarget(HubRelease::repo, kokorov3test::releaseRevision,
                                                       "ANE-v3/fast/KokoroAlbert_32.onnx");
    // Requests are counted for this one target, so the expected rise of exactly one shows that the
    // damaged file was fetched once, whatever else was requested.
    const auto before = hub.count(target);
    ensure();
    EXPECT_EQ(hub.count(target), before + 1);
    EXPECT_EQ(dltest::readFile(file), release.files().at("fast/KokoroAlbert_32.onnx"));
}

TEST_F(V3AssetsTest, ManifestChecks) {
    // A wrong digest: nothing is written.
    {
        // The extra space leaves valid JSON with different bytes. Published without the second
        // argument, the manifest no longer fits the expected digest and is refused before its
        // content matters.
        auto m = release.manifest();
        m["language"] = "en ";
        release.publishManifest(m);
        EXPECT_EQ(downloadFailure([&] { ensure(); }),
                  "KokoroAne download failed: Invalid pinned v3 manifest checksum");
        EXPECT_FALSE(fs::exists(releaseDir() / "manifest.json"));
    }
    // Each case pairs one edit of the manifest with the error it must cause.
    struct Case {
        std::function<void(nlohmann::json&)> edit;
        std::string message;
    };
    const std::vector<Case> cases{
        // The dependency test comes before the schema test.
        {[](auto& m) {
             m["schema_version"] = 2;
             m["base"]["revision"] = std::string(40, '9');
         },
         "Unexpected v3 checkpoint dependencies"},
        {[](auto& m) { m["base"]["models"].erase(0); }, "Unexpected v3 checkpoint dependencies"},
        {[](auto& m) { m["base"]["directory"] = "ANE-ja"; }, "Unexpected v3 checkpoint dependencies"},
        {[](auto& m) { m["schema_version"] = 2; }, "Unsupported v3 manifest"},
        {[](auto& m) { m["files"].push_back({{"path", "../x.bin"}, {"bytes", 1}, {"sha256", ""}}); },
         "Unsafe asset path: ../x.bin"},
        {[](auto& m) {
             // Dropping a single required fold package is enough to make the manifest incomplete.
             // The loop must stop after the erase, because the erase invalidates its iterator.
             auto& files = m["files"];
             for (auto it = files.begin(); it != files.end(); ++it) {
                 if ((*it)["path"] == "fold/KokoroGeneratorFold_160.onnx") {
                     files.erase(it);
                     break;
                 }
             }
         },
         "Incomplete v3 manifest"},
        {[](auto& m) { m["files"].push_back(m["files"][0]); }, "Incomplete v3 manifest"},
        {[](auto& m) {
             // The digest has the right form but fits no content of this file, so the manifest
             // itself passes and the failure comes from the file check.
             for (auto& f : m["files"]) {
                 if (f["path"] == "fast/KokoroAlbert_64.onnx") f["sha256"] = std::string(64, 'a');
             }
         },
         "Checksum mismatch: fast/KokoroAlbert_64.onnx"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh manifest, so edits don't pile up from one case to the
        // next.
        auto m = release.manifest();
        c.edit(m);
        // Passing true lets the edited manifest get past the digest check; otherwise each case
        // would end with the checksum error tested above.
        release.publishManifest(m, true);
        EXPECT_EQ(downloadFailure([&] { ensure(); }), "KokoroAne download failed: " + c.message);
    }
}

TEST_F(V3AssetsTest, UnsafePathsAndReleaseFiles) {
    // Covers an empty path, an absolute one, empty and dot components, a trailing slash, a
    // backslash, and the characters that have a meaning of their own in a URL.
    for (const auto* path : {"", "/a", "a//b", "a/", "a/./b", "a/../b", "a\\b", "a?b", "a#b", "a%20b"}) {
        EXPECT_EQ(downloadFailure([&] { Assets::validateAssetPath(path); }),
                  std::string("KokoroAne download failed: Unsafe asset path: ") + path);
    }
    EXPECT_NO_THROW(Assets::validateAssetPath("fast/KokoroAlbert_32.onnx"));
    // A voice file counts as a release file at the top level, but not under voices/, as the next
    // list shows.
    for (const auto* yes : {"fast/KokoroAlbert_32.onnx", "fold/KokoroGeneratorFold_100.onnx", "vocab.json",
                            "af_heart.bin", "fast/native-source.json"}) {
        EXPECT_TRUE(Assets::isReleaseFile(yes)) << yes;
    }
    // Files inside a compiled model folder, unknown extensions and unknown folders are left out,
    // even when the file name itself is a known one.
    for (const auto* no : {"fold/KokoroGeneratorFold_100.mlmodelc/model.mil", "voices/af_heart.bin", "readme.md",
                           "other/KokoroAlbert_32.onnx"}) {
        EXPECT_FALSE(Assets::isReleaseFile(no)) << no;
    }
}

TEST_F(V3AssetsTest, BaseListingRules) {
    const auto dir = ensure();
    // An index that lacks a package fails without a request.
    const auto index = nlohmann::json::parse(dltest::readFile(dir / "base-index-v3.json"));
    EXPECT_EQ(index.size(), 6u);
    auto partial = index;
    // The shortened index is still valid JSON, so it is taken as it stands and refused for the
    // missing package. Only an index that can't be parsed, as further down, leads to a new
    // listing.
    partial.erase(0);
    dltest::writeFile(dir / "base-index-v3.json", partial.dump());
    const auto before = hub.requests().size();
    EXPECT_EQ(downloadFailure([&] { ensure(); }), "KokoroAne download failed: Pinned base packages are incomplete");
    EXPECT_EQ(hub.requests().size(), before);
    // A corrupt index is listed afresh and replaced.
    dltest::writeFile(dir / "base-index-v3.json", "not json");
    EXPECT_NO_THROW(ensure());
    EXPECT_EQ(nlohmann::json::parse(dltest::readFile(dir / "base-index-v3.json")), index);
}

TEST_F(V3AssetsTest, PaginationStaysInTheRepository) {
    const auto first = HubRelease::listingTarget(kokorov3test::baseRevision);
    // The three links are the page just read, which would loop forever, another repository on the
    // same host, and another host whose path looks right.
    for (const auto& [next, message] : std::vector<std::pair<std::string, std::string>>{
             {hub.baseURL() + first, "Repeated asset listing page"},
             {hub.baseURL() + "/api/models/Other/repo/tree/x", "Invalid pagination URL"},
             {"http://elsewhere.invalid/api/models/Glimmerstrands/kokoro-82m-coreml/x", "Invalid pagination URL"}}) {
        // The page itself is an empty list, so the outcome depends on the Link header alone.
        hub.answer(first, {{200, {{"Link", "<" + next + ">; rel=\"next\""}}, "[]"}});
        // A cached index would be used without any listing. On the first round there is no file
        // yet, and remove() then just returns false.
        fs::remove(releaseDir() / "base-index-v3.json");
        EXPECT_EQ(downloadFailure([&] { ensure(); }), "KokoroAne download failed: " + message);
    }
    hub.answer(first, {{404, {}, "[]"}});
    EXPECT_EQ(downloadFailure([&] { ensure(); }), "KokoroAne download failed: Unable to list pinned base packages");
}

TEST_F(V3AssetsTest, TreeEntryMatching) {
    // The fields run type, path, size, Git blob id and SHA-256 digest. This entry has only the
    // blob id, which Git computes over a short header as well as the content.
    Assets::TreeFile entry{"file", "ANE/x", 3, kokorov3test::gitBlobSha1("abc"), std::nullopt};
    EXPECT_TRUE(Assets::matchesTreeEntry("abc", entry));
    EXPECT_FALSE(Assets::matchesTreeEntry("abd", entry));
    // Without a size the entry matches nothing, even though the blob id is still right.
    entry.size.reset();
    EXPECT_FALSE(Assets::matchesTreeEntry("abc", entry));
    // With no blob id, the SHA-256 digest decides.
    const Assets::TreeFile lfs{"file", "ANE/y", 3, std::nullopt, dltest::sha256Hex("abc")};
    EXPECT_TRUE(Assets::matchesTreeEntry("abc", lfs));
    EXPECT_TRUE(Assets::matchesPinnedFile("", 0, dltest::sha256Hex("")));
}

TEST_F(V3AssetsTest, AdoptsTheFirstEarlierRelease) {
    const auto root = models / "kokoro-82m-coreml" / "ANE-v3";
    // Two earlier revisions are present, but only one may be renamed to the current revision; the
    // other has to stay where it is.
    fs::create_directories(root / kokorov3test::earlierRevision / "en");
    fs::create_directories(root / std::string(40, '5'));
    dltest::LogCapture log;
    EXPECT_EQ(Assets::adoptPreviousRelease(models), kokorov3test::earlierRevision);
    EXPECT_TRUE(fs::is_directory(root / kokorov3test::releaseRevision / "en"));
    EXPECT_TRUE(fs::is_directory(root / std::string(40, '5')));
    // The log line shortens both revisions to their first eight characters.
    EXPECT_EQ(log.countStartingWith("Adopted the ANE-v3 44444444 cache for release 11111111: "), 1u);
    // With the current folder present nothing moves.
    EXPECT_EQ(Assets::adoptPreviousRelease(models), std::nullopt);
    EXPECT_TRUE(fs::is_directory(root / std::string(40, '5')));
}

TEST_F(V3AssetsTest, AFileIsNotAdopted) {
    const auto root = models / "kokoro-82m-coreml" / "ANE-v3";
    fs::create_directories(root);
    // The name is that of an earlier revision, but a plain file can't serve as a cache folder.
    dltest::writeFile(root / kokorov3test::earlierRevision, "x");
    EXPECT_EQ(Assets::adoptPreviousRelease(models), std::nullopt);
}

TEST_F(V3AssetsTest, VoiceNamesAndFiles) {
    using V = KokoroAneVariant::Case;
    // Names must be lower-case ASCII, and the prefix must fit the variant: zf_001 is refused for
    // English and accepted for Mandarin, and ef_dora is refused for French but used for Spanish
    // below.
    for (const auto& [id, variant, ok] : std::vector<std::tuple<std::string, V, bool>>{
             {"af_heart", V::english, true}, {"af_Heart", V::english, false}, {"af_h\xc3\xa9", V::english, false},
             {"zf_001", V::english, false}, {"zf_001", V::mandarin, true}, {"ff_siwis", V::french, true},
             {"ef_dora", V::french, false}}) {
        if (ok) {
            EXPECT_NO_THROW(Assets::validateVoiceName(id, variant)) << id;
        } else {
            // The init-captures give the lambda ordinary names, since some compilers don't let a
            // lambda capture structured bindings directly.
            EXPECT_EQ(downloadFailure([&name = id, v = variant] { Assets::validateVoiceName(name, v); }),
                      "KokoroAne voice pack is invalid: Vurer '" + id + "' does not belong to " +
                          std::string(KokoroAneVariant(variant).rawValue()))
                << id;
        }
    }
    tvtest::ScratchDir dir;
    // A top-level file wins without network; a short stored file is fetched again.
    dltest::writeFile(dir / "af_heart.bin", kokorov3test::voiceTable());
    EXPECT_EQ(Assets::ensureVoice("af_heart", V::english, dir.path()), dir / "af_heart.bin");
    EXPECT_EQ(hub.requests().size(), 0u);
    fs::remove(dir / "af_heart.bin");
    fs::create_directories(dir / "voices");
    // Dropping four bytes removes one float, leaving 522,236 bytes instead of 522,240, so the
    // stored file can't be used.
    dltest::writeFile(dir / "voices/af_heart.bin", kokorov3test::voiceTable().substr(4));
    EXPECT_EQ(Assets::ensureVoice("af_heart", V::english, dir.path()), dir / "voices/af_heart.bin");
    // A voice table is 510 rows of 256 four-byte floats: 510 x 256 x 4 = 522,240.
    EXPECT_EQ(dltest::readFile(dir / "voices/af_heart.bin").size(), 522240u);
    // Other English and Spanish voices come as JSON rows.
    EXPECT_EQ(dltest::readFile(Assets::ensureVoice("ef_dora", V::spanish, dir.path())), kokorov3test::voiceTable());
}

TEST_F(V3AssetsTest, JsonVoiceRows) {
    nlohmann::json rows;
    // 512 rows go in but the result has room for 510, so two of them are not used. Row 510 is
    // among those needed, as the next check shows.
    for (int n = 0; n <= 511; ++n) rows[std::to_string(n)] = std::vector<float>(256, 1.0f);
    EXPECT_EQ(Assets::voiceDataFromRows(rows.dump()).size(), 522240u);
    auto missing = rows;
    missing.erase("510");
    EXPECT_EQ(downloadFailure([&] { Assets::voiceDataFromRows(missing.dump()); }),
              "KokoroAne voice pack is invalid: Invalid voice row 510");
    auto shortRow = rows;
    // One value short of the 256 that a row must have.
    shortRow["7"] = std::vector<float>(255, 1.0f);
    EXPECT_EQ(downloadFailure([&] { Assets::voiceDataFromRows(shortRow.dump()); }),
              "KokoroAne voice pack is invalid: Invalid voice row 7");
    auto table = kokorov3test::voiceTable();
    EXPECT_TRUE(Assets::isValidVoiceData(table));
    const std::uint32_t nan = 0x7FC00000u;
    // Byte 400 is the start of float 100. Copying the bits keeps the size right, so only the check
    // of the values can refuse the table.
    std::memcpy(table.data() + 400, &nan, 4);
    EXPECT_FALSE(Assets::isValidVoiceData(table));
}

TEST_F(V3AssetsTest, CancelledBeforeTheNextFile) {
    std::stop_source stop;
    stop.request_stop();
    // Written out in full because the ensure() helper takes no stop token. The stop is requested
    // beforehand, so not even the manifest may reach the disk.
    EXPECT_THROW(Assets::ensurePinnedAssets(KokoroAneVariant::Case::english, models, false, true, false,
                                            stop.get_token()),
                 std::exception);
    EXPECT_FALSE(fs::exists(releaseDir() / "manifest.json"));
}

}  // namespace
}  // namespace ombrisonic
