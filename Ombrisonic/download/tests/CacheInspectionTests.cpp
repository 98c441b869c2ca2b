/*
 * Exercises the cache checks and clean-up helpers of DownloadUtils against real files in a scratch
 * directory. Each test lays out a small file tree, calls the function concerned, and then checks
 * the returned list, the thrown error, the tree left on disk or the captured log. Where log text
 * matters, the LogCapture is created before the call under test, since its contents are compared
 * with what that call reports.
 */
#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/download/CacheInspection.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace cache_inspection_tests {

// Creates the parent folders first because an ofstream does not make them. The stream is a
// temporary, so it is flushed and closed at the end of the statement and the bytes are visible to
// the next check. An empty string leaves a zero-length file.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CacheInspectionTest, MissingRequiredFilesJudgesModelsAndPlainFiles) {
    tvtest::ScratchDir scratch;
    const fs::path folder = scratch.path();
    writeFile(folder / "Good.onnx", "onnx");
    // A zero-length model counts as missing even though the path exists.
    writeFile(folder / "Empty.onnx", "");
    writeFile(folder / "Partial.onnx", "onnx");
    // The .partial sibling marks the model as unfinished, so Partial.onnx is reported although it
    // has content of its own.
    writeFile(folder / "Partial.onnx.partial", "on");
    writeFile(folder / "Tagged.onnx", "onnx");
    // An etag sidecar without a .partial file does not count against the model; Tagged.onnx is
    // absent from the expected list.
    writeFile(folder / "Tagged.onnx.partial.etag", "\"v1\"");
    // A directory is not accepted under an .onnx name, while the plain name constants_bin below is
    // satisfied by a directory.
    fs::create_directories(folder / "Folder.onnx");
    writeFile(folder / "vocab.json", "[]");
    fs::create_directories(folder / "constants_bin");

    const auto missing = DownloadUtils::missingRequiredFiles(
        folder, {"Tagged.onnx", "Good.onnx", "Empty.onnx", "Partial.onnx", "Folder.onnx", "Absent.onnx",
                 "vocab.json", "constants_bin", "merges.txt", "enc/Encoder.onnx"});
    // The result is sorted by byte value rather than kept in request order, so upper-case names
    // come before "enc/Encoder.onnx" and "merges.txt".
    EXPECT_EQ(missing, (std::vector<std::string>{"Absent.onnx", "Empty.onnx", "Folder.onnx", "Partial.onnx",
                                                 "enc/Encoder.onnx", "merges.txt"}));
    EXPECT_TRUE(DownloadUtils::missingRequiredFiles(folder, {}).empty());
}

TEST(CacheInspectionTest, ValidateCompiledModelErrors) {
    tvtest::ScratchDir scratch;
    try {
        DownloadUtils::validateCompiledModel(scratch / "Encoder.onnx", "Encoder.onnx");
        // Reached when nothing was thrown; without it the test would pass silently in that case.
        FAIL();
    } catch (const ModelFileError& e) {
        EXPECT_EQ(e.code(), ModelFileError::Code::fileNoSuchFile);
        EXPECT_STREQ(e.what(), "Model file not found: Encoder.onnx");
    }
    // The same path now exists with no bytes, which moves the error code from fileNoSuchFile to
    // fileReadCorruptFile.
    writeFile(scratch / "Encoder.onnx", "");
    try {
        DownloadUtils::validateCompiledModel(scratch / "Encoder.onnx", "Encoder.onnx");
        FAIL();
    } catch (const ModelFileError& e) {
        EXPECT_EQ(e.code(), ModelFileError::Code::fileReadCorruptFile);
    }
}

TEST(CacheInspectionTest, DeleteEntriesRemovesLeftoversAndLogsOnlyRemovals) {
    tvtest::ScratchDir scratch;
    writeFile(scratch / "A.onnx", "x");
    writeFile(scratch / "A.onnx.partial", "x");
    writeFile(scratch / "A.onnx.partial.etag", "x");
    writeFile(scratch / "B.onnx", "x");
    dltest::LogCapture logs;
    DownloadUtils::deleteCorruptedCacheEntries({"A.onnx", "Ghost.onnx"}, scratch.path());
    EXPECT_FALSE(fs::exists(scratch / "A.onnx"));
    EXPECT_FALSE(fs::exists(scratch / "A.onnx.partial"));
    EXPECT_FALSE(fs::exists(scratch / "A.onnx.partial.etag"));
    // B.onnx was not named in the call, so it has to survive.
    EXPECT_TRUE(fs::exists(scratch / "B.onnx"));
    // One message for each of the model, its .partial and its .partial.etag makes three.
    // Ghost.onnx has nothing to remove and adds none, which the total on the next line confirms.
    EXPECT_EQ(logs.countStartingWith("Deleted corrupted cache entry at "), 3u);
    EXPECT_EQ(logs.messages().size(), 3u);
}

TEST(CacheInspectionTest, DeleteCorruptedCache) {
    tvtest::ScratchDir scratch;
    dltest::LogCapture logs;
    // A path that does not exist is accepted quietly: no exception and no log line.
    DownloadUtils::deleteCorruptedCache(scratch / "never");
    EXPECT_TRUE(logs.messages().empty());
    writeFile(scratch / "repo" / "A.onnx", "x");
    DownloadUtils::deleteCorruptedCache(scratch / "repo");
    EXPECT_FALSE(fs::exists(scratch / "repo"));
    EXPECT_TRUE(logs.contains("Successfully deleted corrupted cache at " + (scratch / "repo").string()));
}

TEST(CacheInspectionTest, EnsureDirectoryReplacesBlockingFilesOnlyInsideTheBoundary) {
    tvtest::ScratchDir scratch;
    const fs::path root = scratch / "Models";
    // "b" is a regular file exactly where a directory is needed for a/b/c, and it lies below root,
    // so it may be replaced.
    writeFile(root / "a" / "b", "blocking");
    dltest::LogCapture logs;
    DownloadUtils::ensureDirectoryExists(root / "a" / "b" / "c", root);
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    EXPECT_TRUE(logs.contains("Removing file blocking directory creation: " + (root / "a" / "b").string()));

    // A file at or above the boundary is never removed.
    writeFile(scratch / "outside", "keep me");
    // The blocker is not under root, so the call fails with filesystem_error and leaves the file
    // as it was.
    EXPECT_THROW(DownloadUtils::ensureDirectoryExists(scratch / "outside" / "x", root), fs::filesystem_error);
    EXPECT_TRUE(fs::is_regular_file(scratch / "outside"));
    writeFile(scratch / "Models2", "keep me");
    // Here the blocking file is the boundary itself. Replacement applies strictly below the
    // boundary, so this throws as well.
    EXPECT_THROW(DownloadUtils::ensureDirectoryExists(scratch / "Models2" / "x", scratch / "Models2"),
                 fs::filesystem_error);
    EXPECT_TRUE(fs::is_regular_file(scratch / "Models2"));
}

// Listed paths carry the "sub/" prefix while the files sit directly in the scratch directory; the
// third argument is stripped before the lookup and from the reported names.
TEST(CacheInspectionTest, UndersizedFiles) {
    tvtest::ScratchDir scratch;
    writeFile(scratch / "full.bin", std::string(10, 'x'));
    writeFile(scratch / "short.bin", std::string(4, 'x'));
    const std::vector<RemoteFile> listed = {
        {"sub/full.bin", 10, std::nullopt},
        {"sub/short.bin", 10, std::nullopt},
        {"sub/absent.bin", 7, std::nullopt},
        {"sub/empty.bin", 0, std::nullopt},
    };
    // An absent file counts as 0 bytes, giving 0/7. empty.bin is absent too, but 0 of 0 is not
    // short, and full.bin meets its 10 bytes exactly. The output is ordered by name, not by
    // listing.
    EXPECT_EQ(DownloadUtils::undersizedFiles(listed, scratch.path(), std::string("sub")),
              (std::vector<std::string>{"absent.bin (0/7 bytes)", "short.bin (4/10 bytes)"}));
}

}  // namespace cache_inspection_tests
}  // namespace ombrisonic
