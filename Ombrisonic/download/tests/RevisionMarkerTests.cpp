/*
 * Checks how a local model folder is tied to a revision through a marker file, and how files
 * already on disk are verified against a remote listing. Tests build small folders in a scratch
 * directory, call one function and look at what remains. A folder without a marker counts as
 * "main"; for a pinned revision it can be inventoried and adopted, which hashes the listed files,
 * deletes what cannot be verified and leaves a marker. The hashing tests also cover progress
 * reports and stopping through a token.
 */
#include "TestSupport.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "platform/concurrency/CancellationError.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace revision_marker_tests {

using namespace DownloadUtils;

constexpr const char* kPinned = "a3de99843d5a0c69ea83ba83aa2ff60f28783da8";
// Digest of the five bytes "hello" without a newline. The blob digests below it follow git's rule,
// which hashes a header holding the length before the content, so they differ from a plain SHA-1
// of the bytes.
constexpr const char* kHelloSha256 = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
constexpr const char* kHelloBlob = "b6fc4c620b67d95f953a5c1c1230aaab5db5a1b0";
constexpr const char* kEmptyBlob = "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391";

// Parent folders are created first because ofstream does not create them. The temporary stream
// closes at the end of the statement, so the bytes are written out before the caller goes on.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads in binary mode so that line endings survive the comparison. A file that cannot be opened
// yields an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(RevisionMarkerTest, MarkerKeepsOrResetsTheFolder) {
    struct Case {
        std::optional<std::string> marker;  // nothing: no marker file
        std::string wanted;
        bool kept;
    };
    const std::string pinned = kPinned;
    // Spaces and line ends around the marker are ignored, but letter case is not: the capitals row
    // resets the folder. A missing marker suits "main" and no pinned revision, a pinned marker
    // does not suit "main", and bytes that are not valid UTF-8 count as a mismatch.
    const Case cases[] = {
        {pinned, pinned, true},
        {pinned + "\n", pinned, true},
        {"  " + pinned + "\r\n", pinned, true},
        {"A3DE99843D5A0C69EA83BA83AA2FF60F28783DA8", pinned, false},
        {std::nullopt, pinned, false},
        {std::nullopt, "main", true},
        {pinned, "main", false},
        {std::string("\xff\xfe"), pinned, false},
    };
    for (const auto& c : cases) {
        tvtest::ScratchDir scratch;
        const fs::path folder = scratch / "repo";
        writeFile(folder / "keep.onnx", "x");
        if (c.marker) writeFile(folder / kRevisionMarkerName, *c.marker);
        // The query has to come before ensureRevisionMarker, which may rewrite the marker that the
        // query reads.
        EXPECT_EQ(folderHoldsRevision(folder, c.wanted), c.kept);
        ensureRevisionMarker(folder, c.wanted);
        EXPECT_EQ(fs::exists(folder / "keep.onnx"), c.kept) << c.marker.value_or("<none>") << " vs " << c.wanted;
        EXPECT_TRUE(fs::is_directory(folder));
        // A reset leaves an empty folder behind. It gets a marker with a trailing newline for a
        // pinned revision and none for "main", where the absence of a marker is itself the record.
        if (!c.kept) {
            if (c.wanted == "main") {
                EXPECT_FALSE(fs::exists(folder / kRevisionMarkerName));
            } else {
                EXPECT_EQ(readFile(folder / kRevisionMarkerName), c.wanted + "\n");
            }
        }
    }
}

TEST(RevisionMarkerTest, MainWithoutFolderCreatesItUnmarked) {
    tvtest::ScratchDir scratch;
    ensureRevisionMarker(scratch / "new", "main");
    EXPECT_TRUE(fs::is_directory(scratch / "new"));
    EXPECT_FALSE(fs::exists(scratch / "new" / kRevisionMarkerName));
}

// The path is taken by a regular file, so a folder can be made there after the file has been
// removed.
TEST(RevisionMarkerTest, PlainFileInPlaceOfAPinnedFolderIsReplaced) {
    tvtest::ScratchDir scratch;
    writeFile(scratch / "repo", "not a folder");
    ensureRevisionMarker(scratch / "repo", kPinned);
    EXPECT_EQ(readFile(scratch / "repo" / kRevisionMarkerName), std::string(kPinned) + "\n");
}

TEST(RevisionMarkerTest, InventoryOnlyForUnmarkedFolderAtPinnedRevision) {
    tvtest::ScratchDir scratch;
    const fs::path folder = scratch / "repo";
    writeFile(folder / "a.onnx", "x");
    writeFile(folder / "a.onnx.partial", "x");
    writeFile(folder / "a.onnx.partial.etag", "x");
    writeFile(folder / "sub" / "b.json", "x");
    writeFile(folder / "E.mlmodelc" / "model.mil", "x");
    // No inventory is due for "main", where an unmarked folder is already in its proper state, nor
    // for a folder that does not exist.
    EXPECT_EQ(localCacheInventory(folder, "main"), std::nullopt);
    EXPECT_EQ(localCacheInventory(scratch / "absent", kPinned), std::nullopt);
    const auto inventory = localCacheInventory(folder, kPinned);
    ASSERT_TRUE(inventory);
    // The bundle directory is listed as one name and its inner model.mil does not appear among the
    // files. Partial downloads and their etag files are left out, and nested files keep their
    // relative path, as in "sub/b.json".
    EXPECT_EQ(inventory->bundles, (std::set<std::string>{"E.mlmodelc"}));
    EXPECT_EQ(inventory->files, (std::set<std::string>{"a.onnx", "sub/b.json"}));
    // Once any marker is present the folder is no longer a candidate, even when the marker names
    // the same revision.
    writeFile(folder / kRevisionMarkerName, kPinned);
    EXPECT_EQ(localCacheInventory(folder, kPinned), std::nullopt);
}

TEST(RevisionMarkerTest, LocalFileMatchesByHash) {
    tvtest::ScratchDir scratch;
    writeFile(scratch / "hello", "hello");
    writeFile(scratch / "empty", "");
    using ID = RemoteFile::ContentID;
    struct Case {
        int64_t size;
        std::optional<ID> id;
        std::string file;
        bool matches;
    };
    // A match needs the right size, when known, and a well-formed hash of the right kind. Size 6
    // fails although the hash fits, a 40-character id ending in "g" is not hexadecimal, and a
    // 40-digit blob id is too short for SHA-256. An absent id cannot prove anything, so it is a
    // mismatch as well.
    const Case cases[] = {
        {5, ID::lfsSHA256(kHelloSha256), "hello", true},
        {5, ID::lfsSHA256(std::string(kHelloSha256).replace(0, 2, "2C")), "hello", true},  // capitals
        {5, ID::gitBlobSHA1(kHelloBlob), "hello", true},
        {-1, ID::gitBlobSHA1(kHelloBlob), "hello", true},  // unknown size: header uses the real one
        {6, ID::lfsSHA256(kHelloSha256), "hello", false},
        {5, std::nullopt, "hello", false},
        {5, ID::gitBlobSHA1(std::string(39, 'a') + "g"), "hello", false},
        {5, ID::lfsSHA256(kHelloBlob), "hello", false},  // wrong length for its kind
        {0, ID::gitBlobSHA1(kEmptyBlob), "empty", true},
        {5, ID::lfsSHA256(kHelloSha256), "absent", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localFileMatches(c.size, c.id, scratch / c.file), c.matches) << c.file << " " << c.size;
    }
    // The link leads to a file that would match, yet the link itself is refused.
    fs::create_symlink(scratch / "hello", scratch / "link");
    EXPECT_FALSE(localFileMatches(5, ID::lfsSHA256(kHelloSha256), scratch / "link"));
}

TEST(RevisionMarkerTest, AdoptionKeepsVerifiedFilesAndRemovesTheRest) {
    tvtest::ScratchDir scratch;
    const fs::path folder = scratch / "repo";
    using ID = RemoteFile::ContentID;
    writeFile(folder / "good.onnx", "hello");
    writeFile(folder / "good.onnx.partial", "he");
    writeFile(folder / "good.onnx.partial.etag", "\"v\"");
    // One capital letter keeps the size at five bytes, so the size check passes and the hash has
    // to find the difference.
    writeFile(folder / "wrong.onnx", "hellO");
    writeFile(folder / "wrong.onnx.partial", "x");
    writeFile(folder / "unlisted.bin", "x");
    writeFile(folder / "nohash.json", "hello");
    writeFile(folder / "Bad.mlmodelc" / "weights.bin", "hellO");
    writeFile(folder / "Stray.mlmodelc" / "weights.bin", "x");

    // Listed paths carry the remote subfolder, which adoption strips: "sub/good.onnx" is compared
    // with good.onnx in the folder. The entry without an id cannot be verified, so its local file
    // goes. The missing entry has no local file and does not stop the adoption.
    const std::vector<RemoteFile> listed = {
        {"sub/good.onnx", 5, ID::lfsSHA256(kHelloSha256)},
        {"sub/wrong.onnx", 5, ID::gitBlobSHA1(kHelloBlob)},
        {"sub/nohash.json", 5, std::nullopt},
        {"sub/Bad.mlmodelc/weights.bin", 5, ID::gitBlobSHA1(kHelloBlob)},
        {"sub/missing.onnx", 5, ID::gitBlobSHA1(kHelloBlob)},
    };
    adoptUnmarkedCache(folder, kPinned, listed, std::string("sub"));

    EXPECT_TRUE(fs::exists(folder / "good.onnx"));
    // Partial files go even beside a verified file, and a bundle is removed as a whole, whether
    // one of its files is wrong or the listing does not know it.
    for (const char* gone : {"good.onnx.partial", "good.onnx.partial.etag", "wrong.onnx", "wrong.onnx.partial",
                             "unlisted.bin", "nohash.json", "Bad.mlmodelc", "Stray.mlmodelc"}) {
        EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    }
    EXPECT_EQ(readFile(folder / kRevisionMarkerName), std::string(kPinned) + "\n");
}

// A model's files are hashed in 1 MiB blocks: each block is reported, and a
// stop ends the hashing between two blocks, wherever it comes.
TEST(RevisionMarkerTest, HashingReportsEachBlockAndStopsBetweenBlocks) {
    tvtest::ScratchDir scratch;
    const fs::path file = scratch / "weights.bin";
    constexpr int64_t kBlock = 1048576;
    // Two full blocks and five bytes more, so a complete run makes three reports, the last one
    // being 2097157.
    writeFile(file, std::string(static_cast<size_t>(2 * kBlock + 5), 'w'));
    // Hashed without progress or token, this is the reference that the observed run must equal.
    const std::string whole = fileSHA256Hex(file);

    struct Case {
        int stopAfterBlocks;  // -1: never
        std::vector<int64_t> reported;
    };
    const std::vector<Case> cases{
        {-1, {kBlock, 2 * kBlock, 2 * kBlock + 5}},
        {0, {}},
        {1, {kBlock}},
        {2, {kBlock, 2 * kBlock}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAfterBlocks);
        std::stop_source stop;
        // A stop requested before the call must prevent even the first report, hence the empty
        // list for that row.
        if (c.stopAfterBlocks == 0) stop.request_stop();
        std::vector<int64_t> reported;
        const HashProgress progress = [&](int64_t hashed) {
            reported.push_back(hashed);
            // The stop is requested from inside the report, so the block just hashed is still
            // counted and the next is not. In the row for two blocks, the remaining five bytes are
            // enough for the call to throw.
            if (static_cast<int>(reported.size()) == c.stopAfterBlocks) stop.request_stop();
        };
        if (c.stopAfterBlocks < 0) {
            EXPECT_EQ(fileSHA256Hex(file, progress, stop.get_token()), whole);
        } else {
            EXPECT_THROW(fileSHA256Hex(file, progress, stop.get_token()), platform::CancellationError);
        }
        EXPECT_EQ(reported, c.reported);
    }
}

// Both files here would be removed by a completed adoption. Their survival shows that deletion
// waits for the hashing to finish, and the missing marker leaves the folder open to another
// adoption.
TEST(RevisionMarkerTest, AStoppedAdoptionRemovesNothingAndLeavesTheFolderUnmarked) {
    tvtest::ScratchDir scratch;
    const fs::path folder = scratch / "repo";
    using ID = RemoteFile::ContentID;
    writeFile(folder / "wrong.onnx", "hellO");
    writeFile(folder / "good.onnx.partial", "he");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(adoptUnmarkedCache(folder, kPinned, {{"wrong.onnx", 5, ID::gitBlobSHA1(kHelloBlob)}}, std::nullopt,
                                    stop.get_token()),
                 platform::CancellationError);
    EXPECT_TRUE(fs::exists(folder / "wrong.onnx"));
    EXPECT_TRUE(fs::exists(folder / "good.onnx.partial"));
    EXPECT_FALSE(fs::exists(folder / kRevisionMarkerName));
}

// The empty listing would make every file unlisted, but for "main" nothing is compared or deleted.
TEST(RevisionMarkerTest, AdoptionDoesNothingForMainOrMarkedFolders) {
    tvtest::ScratchDir scratch;
    writeFile(scratch / "repo" / "unlisted.bin", "x");
    adoptUnmarkedCache(scratch / "repo", "main", {}, std::nullopt);
    EXPECT_TRUE(fs::exists(scratch / "repo" / "unlisted.bin"));
    EXPECT_FALSE(fs::exists(scratch / "repo" / kRevisionMarkerName));
}

// When the folder name itself ends in .mlmodelc, the folder is the bundle. One wrong file empties
// it, and it then exists again with just the new marker's revision recorded.
TEST(RevisionMarkerTest, FolderThatIsItselfABundleGoesWholeOnOneMismatch) {
    tvtest::ScratchDir scratch;
    const fs::path folder = scratch / "E.mlmodelc";
    writeFile(folder / "a.bin", "hellO");
    adoptUnmarkedCache(folder, kPinned, {{"a.bin", 5, RemoteFile::ContentID::gitBlobSHA1(kHelloBlob)}}, std::nullopt);
    EXPECT_FALSE(fs::exists(folder / "a.bin"));
    EXPECT_EQ(readFile(folder / kRevisionMarkerName), std::string(kPinned) + "\n");
}

}  // namespace revision_marker_tests
}  // namespace ombrisonic
