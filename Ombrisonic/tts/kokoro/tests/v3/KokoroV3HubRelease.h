/*
 * Builds every published file in memory first, then serves those bytes and derives sizes, digests
 * and pins from the same strings, so hub, manifest and pins agree without stored constants. The
 * constructor works in a fixed order: release files, manifest, base packages and their listings,
 * voices, and last the pins, whose manifest digest needs the finished manifest. The pins are
 * shared state of KokoroAneV3Assets, so two of these objects must not overlap in time. Tests can
 * afterwards swap in another manifest, with or without moving its pinned digest.
 */
#pragma once
// A complete v3 release published on the fake hub at pinned revisions, made
// of the fixture models (packages the fixtures lack are filler bytes), with a
// paginated base listing carrying LFS and git blob ids, and the pins that
// name it installed for the lifetime of the object.

#include "ombrisonic/foundation/Digest.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Assets.h"

#include "HubFixture.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <map>
#include <string>

namespace ombrisonic::kokorov3test {

// Parentheses select the count constructor, giving 40 equal characters, the length of a git commit
// id. Each revision has its own digit, so a file requested at the wrong revision has a different
// address.
inline const std::string releaseRevision(40, '1');
inline const std::string baseRevision(40, '2');
inline const std::string vocoderRevision(40, '3');
inline const std::string earlierRevision(40, '4');

inline std::string fixtureBytes(const std::string& relative) {
    return dltest::readFile(tvtest::fixturePath("tts/kokoro_v3/" + relative));
}

// 510 rows of 256 floats; row r holds r everywhere.
inline std::string voiceTable() {
    std::string out;
    for (int r = 0; r < 510; ++r) {
        for (int i = 0; i < 256; ++i) {
            const float v = float(r);
            char b[4];
            // Copies the float in host byte order. The whole table is 510 * 256 * 4 = 522240
            // bytes, and row 3 starts at byte 3072.
            std::memcpy(b, &v, 4);
            out.append(b, 4);
        }
    }
    return out;
}

inline std::string gitBlobSha1(const std::string& bytes) { return ombrisonic::gitBlobSha1Hex(bytes); }

class HubRelease {
public:
    static constexpr const char* repo = "Glimmerstrands/kokoro-82m-coreml";

    explicit HubRelease(dltest::FakeHub& hub) : hub_(hub) {
        using dltest::FakeFile;
        // Release files.
        for (const int b : {16, 32, 64}) files_["fast/KokoroAlbert_" + std::to_string(b) + ".onnx"] =
            fixtureBytes("fast/KokoroAlbert_" + std::to_string(b) + ".onnx");
        // This fixture lives in another folder than its siblings but is published next to them
        // under fast/.
        files_["fast/KokoroAlbert_128.onnx"] = fixtureBytes("release/KokoroAlbert_128.onnx");
        files_["fast/KokoroSourceGenerator.onnx"] = fixtureBytes("fast/KokoroSourceGenerator.onnx");
        files_["fast/native-source.json"] = fixtureBytes("fast/native-source.json");
        for (const int f : {100, 120, 140, 160, 180, 200, 240}) {
            const auto d = "decoder/KokoroDecoderPre_" + std::to_string(f) + ".onnx";
            const auto g = "fold/KokoroGeneratorFold_" + std::to_string(f) + ".onnx";
            // Frames 100 to 140 have real decoders, while only 100 and 140 have real folds, so 120
            // pairs a real decoder with a filler fold. The frame number in the filler text gives
            // each filler its own digest.
            files_[d] = f <= 140 ? fixtureBytes(d) : "filler decoder " + std::to_string(f);
            files_[g] = (f == 100 || f == 140) ? fixtureBytes(g) : "filler fold " + std::to_string(f);
        }
        std::string vocab = dltest::readFile(tvtest::fixturePath("tts/kokoro/vocab.json"));
        // resize would also cut a longer file and break its JSON, so the fixture must not exceed
        // 1416 bytes. The padded text is what gets served, listed and pinned.
        vocab.resize(1416, ' ');  // JSON allows trailing blanks
        files_["vocab.json"] = vocab;
        // The hub path carries the ANE-v3/ prefix; the map keys, and so the manifest paths, are
        // relative to it.
        for (const auto& [path, bytes] : files_) hub.serveFile(repo, releaseRevision, "ANE-v3/" + path, FakeFile::of(bytes));

        manifest_ = {{"schema_version", 1},
                     {"language", "en"},
                     {"base",
                      {{"repo_id", repo},
                       {"revision", baseRevision},
                       {"directory", "ANE"},
                       {"models", {"KokoroAlbert", "KokoroPostAlbert", "KokoroAlignment", "KokoroProsody",
                                   "KokoroNoise_v2", "KokoroVocoder", "KokoroTail"}}}},
                     {"files", nlohmann::json::array()}};
        for (const auto& [path, bytes] : files_) {
            // The map iterates in path order, which keeps the manifest text and its digest
            // repeatable. For example, fold 120 is listed with 15 bytes, the length of "filler
            // fold 120".
            manifest_["files"].push_back({{"path", path}, {"bytes", bytes.size()}, {"sha256", dltest::sha256Hex(bytes)}});
        }
        // Nested files of a compiled folder never belong to the release.
        manifest_["files"].push_back({{"path", "fold/KokoroGeneratorFold_100.mlmodelc/model.mil"}, {"bytes", 1},
                                      {"sha256", std::string(64, '0')}});
        // No repinning here, because the pins are installed only at the end, from this same
        // manifest.
        publishManifest(manifest_);

        // Base packages at the base revision, listed over two pages.
        for (const auto* name : {"KokoroAlbert", "KokoroPostAlbert", "KokoroProsody_v2", "KokoroNoise_v2",
                                 "KokoroVocoder", "KokoroTail_v2"}) {
            base_[std::string("ANE/") + name + ".onnx"] = fixtureBytes(std::string("base/") + name + ".onnx");
        }
        nlohmann::json page1 = nlohmann::json::array(), page2 = nlohmann::json::array();
        page1.push_back(dltest::FakeHub::folderEntry("ANE/voices"));
        page1.push_back(dltest::FakeHub::fileEntry("ANE/README.md", 5, gitBlobSha1("hello")));
        for (const auto& [path, bytes] : base_) {
            // Two entries are already on page one, so it takes KokoroAlbert and KokoroNoise_v2;
            // the other four, the tail included, are found only by following the link to page two.
            auto& page = page1.size() < 4 ? page1 : page2;
            // The tail is a small file: identified by its git blob id, not LFS.
            page.push_back(path == "ANE/KokoroTail_v2.onnx"
                               ? dltest::FakeHub::fileEntry(path, static_cast<int64_t>(bytes.size()), gitBlobSha1(bytes))
                               : dltest::FakeHub::fileEntry(path, static_cast<int64_t>(bytes.size()), "",
                                                            dltest::sha256Hex(bytes)));
            hub.serveFile(repo, baseRevision, path, FakeFile::of(bytes));
        }
        const auto first = listingTarget(baseRevision);
        const auto second = "/api/models/" + std::string(repo) + "/tree/" + baseRevision + "/ANE?cursor=2";
        // The Link header needs an absolute URL, while the answer is registered by path and query.
        // Page two sends no Link header, which ends the paging.
        hub.answer(first, {{200, {{"Link", "<" + hub.baseURL() + second + ">; rel=\"next\""}}, page1.dump()}});
        hub.answer(second, {{200, {}, page2.dump()}});

        const auto vocoder = fixtureBytes("base/KokoroVocoder_v2.onnx");
        // This package is absent from the base revision's listing, so it is found only through the
        // listing of its own revision.
        hub.serveFile(repo, vocoderRevision, "ANE/KokoroVocoder_v2.onnx", FakeFile::of(vocoder));
        hub.answer(listingTarget(vocoderRevision),
                   {{200, {}, nlohmann::json::array({dltest::FakeHub::fileEntry("ANE/KokoroVocoder_v2.onnx",
                                                                              static_cast<int64_t>(vocoder.size()), "",
                                                                              dltest::sha256Hex(vocoder))})
                                  .dump()}});

        hub.serveFile(repo, baseRevision, "ANE/af_heart.bin", FakeFile::of(voiceTable()));
        nlohmann::json rows;
        // Keys count from 1 and rows from 0: key "1" holds zeros and key "510" holds 509, so the
        // JSON voices carry the same values as the binary table.
        for (int n = 1; n <= 510; ++n) rows[std::to_string(n)] = std::vector<float>(256, float(n - 1));
        hub.serveFile(repo, baseRevision, "voices/af_bella.json", FakeFile::of(rows.dump()));
        hub.serveFile(repo, baseRevision, "voices/ef_dora.json", FakeFile::of(rows.dump()));

        KokoroAneV3Assets::Pins pins;
        pins.releaseRevision = releaseRevision;
        pins.baseRevision = baseRevision;
        pins.vocoderRevision = vocoderRevision;
        // Must hash the same dump that was served, so manifest_ may not change after it is
        // published.
        pins.manifestDigests = {{"en", dltest::sha256Hex(manifest_.dump())}, {"zh", ""}, {"ja", ""}};
        pins.englishVocabDigest = dltest::sha256Hex(vocab);
        pins.earlierReleases = {earlierRevision, std::string(40, '5')};
        // Installed last, so a fixture that throws while loading leaves the pins untouched; the
        // destructor would not run in that case.
        KokoroAneV3Assets::setPins(pins);
    }
    // Clears the pins instead of restoring those that were set before construction.
    ~HubRelease() { KokoroAneV3Assets::setPins(std::nullopt); }

    static std::string listingTarget(const std::string& revision) {
        return "/api/models/" + std::string(repo) + "/tree/" + revision + "/ANE?recursive=true&limit=1000";
    }
    // Serves another manifest (its digest no longer matches the pin unless repinned).
    void publishManifest(const nlohmann::json& manifest, bool repin = false) {
        // manifest_ stays as built, so a test can copy manifest(), edit the copy and publish it.
        hub_.serveFile(repo, releaseRevision, "ANE-v3/manifest.json", dltest::FakeFile::of(manifest.dump()));
        if (repin) {
            // Starts from the current pins, so only the English manifest digest changes.
            auto pins = KokoroAneV3Assets::pins();
            pins.manifestDigests["en"] = dltest::sha256Hex(manifest.dump());
            KokoroAneV3Assets::setPins(pins);
        }
    }
    const nlohmann::json& manifest() const { return manifest_; }
    const std::map<std::string, std::string>& files() const { return files_; }

private:
    // Not owned: the hub must outlive any later call of publishManifest.
    dltest::FakeHub& hub_;
    std::map<std::string, std::string> files_;
    // Keys include the ANE/ folder, unlike those of files_.
    std::map<std::string, std::string> base_;
    nlohmann::json manifest_;
};

}  // namespace ombrisonic::kokorov3test
