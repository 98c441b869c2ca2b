/*
 * Drives the cache migration against a scratch folder, with a lambda standing in for the
 * repository download, so the outcome depends on what is on disk and what the lambda writes. Each
 * test lays out bundles, calls migrate() and then reads back the tags, the download count and any
 * leftover backup folders. The tag "old" or "new" shows which copy survived, while the marker text
 * decides whether a bundle counts as legacy. The failure and interruption tests check that a run
 * ends with a usable bundle and no backup.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneModelCacheMigration.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using Coordinator = KokoroAneModelCacheMigrationCoordinator;

// Bundles are folders with a "model.mil"; the contents tell the versions apart.
void writeBundle(const fs::path& bundle, bool current, const std::string& tag = "old") {
    fs::create_directories(bundle);
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // migration reads it. The space after the tag lets tagOf() read the tag without the marker.
    std::ofstream(bundle / "model.mil") << tag << (current ? " [FlexibleShapeInformation = {}]" : " plain");
}

// Stream extraction stops at the first whitespace, so "new plain" yields "new". A missing
// model.mil yields an empty string, which matches none of the tags.
std::string tagOf(const fs::path& bundle) {
    std::ifstream in(bundle / "model.mil");
    std::string tag;
    in >> tag;
    return tag;
}

// Members initialise in declaration order: models must come before folder, which is built from it.
// The coordinator's lambda captures this and reads served and downloadFails at call time, so a
// test may set them after construction.
struct MigrationFixture : ::testing::Test {
    tvtest::ScratchDir models;
    fs::path folder = models / "kokoro-82m-coreml/ANE";
    int downloads = 0;
    // What the fake repository download writes: bundle name -> has the metadata.
    std::map<std::string, bool> served;
    bool downloadFails = false;

    Coordinator coordinator{&Coordinator::modelMilHasMarker,
                            [this](Repo repo, const fs::path& modelsDirectory, const ProgressHandler&) {
                                EXPECT_EQ(repo, Repo::kokoroAne);
                                EXPECT_EQ(modelsDirectory, models.path());
                                ++downloads;
                                if (downloadFails) {
                                    // The partial bundle carries the marker on purpose: the
                                    // rollback has to put the old bundle back even where the
                                    // half-finished download looks current.
                                    writeBundle(folder / "KokoroAlbert.onnx", true, "partial");
                                    throw std::runtime_error("hub unreachable");
                                }
                                for (const auto& [name, current] : served) writeBundle(folder / name, current, "new");
                            }};

    void SetUp() override { fs::create_directories(folder); }
    void migrate() { coordinator.migrateIfNeeded(Repo::kokoroAne, models.path(), folder); }
    // Looks at the direct children of the folder and compares the end of each path, so a backup of
    // any bundle is found.
    bool anyBackup() const {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().string().ends_with(Coordinator::backupSuffix)) return true;
        }
        return false;
    }
};

// Covers two layouts in one run: all stage bundles current, then an empty folder. The download
// count is checked after both, so a download in either would fail it.
TEST_F(MigrationFixture, CurrentOrMissingBundlesNeedNothing) {
    dltest::LogCapture logs;
    for (const auto& name : Coordinator::stageBundleNames()) writeBundle(folder / name, true);
    migrate();
    fs::remove_all(folder);
    fs::create_directories(folder);
    migrate();
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(logs.countStartingWith("Replacing"), 0u);
    // On this platform nothing is legacy.
    writeBundle(folder / "KokoroAlbert.onnx", false);
    EXPECT_FALSE(Coordinator().needsMigration(folder, "KokoroAlbert.onnx"));
}

TEST_F(MigrationFixture, ReplacesLegacyBundlesInNameOrder) {
    dltest::LogCapture logs;
    // The bundles are created out of order, so the sorted list expected in the log must come from
    // the coordinator and not from the order of creation.
    writeBundle(folder / "KokoroTail_v2.onnx", false);
    writeBundle(folder / "KokoroAlbert.onnx", false);
    fs::create_directories(folder / "KokoroVocoder.onnx");  // no model.mil: legacy too
    served = {{"KokoroTail_v2.onnx", true}, {"KokoroAlbert.onnx", true}, {"KokoroVocoder.onnx", true}};
    migrate();
    EXPECT_EQ(downloads, 1);
    EXPECT_TRUE(logs.contains("Replacing legacy Kokoro ANE bundles without OS 27 flexible-shape metadata: "
                              "KokoroAlbert.onnx, KokoroTail_v2.onnx, KokoroVocoder.onnx"));
    EXPECT_TRUE(logs.contains("Kokoro ANE flexible-shape cache migration completed"));
    EXPECT_EQ(tagOf(folder / "KokoroAlbert.onnx"), "new");
    EXPECT_EQ(tagOf(folder / "KokoroTail_v2.onnx"), "new");
    EXPECT_FALSE(anyBackup());
}

// In the first row one replacement is good and the other is not, yet both bundles must read "old"
// again: the migration is all or nothing. The rows share one folder, so each writes its legacy
// bundles afresh.
TEST_F(MigrationFixture, FailuresRestoreTheLegacyBundles) {
    struct Row {
        const char* name;
        bool downloadFails;
        std::map<std::string, bool> served;
        std::string error;
    };
    const Row rows[] = {
        {"replacement lacks the metadata", false, {{"KokoroAlbert.onnx", true}, {"KokoroTail_v2.onnx", false}},
         "KokoroAne download failed: Replacement bundles still lack FlexibleShapeInformation: KokoroTail_v2.onnx"},
        {"download fails", true, {}, "hub unreachable"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeBundle(folder / "KokoroTail_v2.onnx", false);
        writeBundle(folder / "KokoroAlbert.onnx", false);
        served = row.served;
        downloadFails = row.downloadFails;
        try {
            migrate();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), row.error);
        }
        EXPECT_EQ(tagOf(folder / "KokoroAlbert.onnx"), "old");
        EXPECT_EQ(tagOf(folder / "KokoroTail_v2.onnx"), "old");
        EXPECT_FALSE(anyBackup());
    }
}

TEST_F(MigrationFixture, RepairsAnInterruptedRun) {
    dltest::LogCapture logs;
    // The replacement had arrived: only the stale backup goes, no download.
    writeBundle(folder / "KokoroAlbert.onnx", true, "new");
    writeBundle(folder / ("KokoroAlbert.onnx" + std::string(Coordinator::backupSuffix)), false);
    // A current bundle beside its backup means the swap had finished, so the backup is deleted
    // rather than moved back over the newer copy.
    migrate();
    EXPECT_EQ(downloads, 0);
    EXPECT_FALSE(anyBackup());
    EXPECT_EQ(tagOf(folder / "KokoroAlbert.onnx"), "new");

    // The replacement never came: the legacy bundle returns and is migrated in the same run.
    writeBundle(folder / ("KokoroNoise_v2.onnx" + std::string(Coordinator::backupSuffix)), false);
    served = {{"KokoroNoise_v2.onnx", true}};
    migrate();
    EXPECT_TRUE(logs.contains("Recovered interrupted Kokoro ANE cache migration for KokoroNoise_v2.onnx"));
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(tagOf(folder / "KokoroNoise_v2.onnx"), "new");
    EXPECT_FALSE(anyBackup());
}

}  // namespace
}  // namespace ombrisonic
