/*
 * Checks on a real file system where the cache folder is placed, that it is created on demand and
 * kept on later calls, and how a blocked path fails. Each test points the environment variables
 * into its own scratch directory before calling ensure, so the user's real cache is not touched.
 */
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"

#include "ombrisonic/foundation/Environment.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace {

TEST(TtsCacheDirectoryTest, CreatesThenReusesTheBase) {
    tvtest::ScratchDir scratch;
    const fs::path caches = scratch / "nested/cache";
    ScopedEnvironment environment{{"XDG_CACHE_HOME", caches.string()}, {"HOME", scratch.path().string()}};
    const auto base = TtsCacheDirectory::ensure();
    EXPECT_EQ(base, caches / "ombrisonic");
    EXPECT_TRUE(fs::is_directory(base));
    std::ofstream(base / "keep.txt") << "x";
    EXPECT_EQ(TtsCacheDirectory::ensure(), base);
    EXPECT_TRUE(fs::exists(base / "keep.txt"));
    // Exactly one entry: the second call must not leave a sibling folder beside the first.
    EXPECT_EQ(std::distance(fs::directory_iterator(caches), fs::directory_iterator()), 1);
}

TEST(TtsCacheDirectoryTest, DefaultsToTheHomeCache) {
    tvtest::ScratchDir scratch;
    ScopedEnvironment environment{{"HOME", scratch.path().string()}};
    EXPECT_EQ(TtsCacheDirectory::ensure(), scratch.path() / ".cache" / "ombrisonic");
}

TEST(TtsCacheDirectoryTest, BlockedBaseThrows) {
    tvtest::ScratchDir scratch;
    // ".cache" is a file: the folder cannot be made.
    std::ofstream(scratch / ".cache") << "blocked";
    {
        // The inner block ends this override before the next one is set up, so the two never
        // overlap.
        ScopedEnvironment environment{{"HOME", scratch.path().string()}};
        EXPECT_THROW(TtsCacheDirectory::ensure(), fs::filesystem_error);
    }
    // A file where the folder should be is refused, never handed out.
    fs::create_directories(scratch / "c");
    std::ofstream(scratch / "c" / "ombrisonic") << "file";
    ScopedEnvironment environment{{"XDG_CACHE_HOME", (scratch / "c").string()}};
    // Caught by hand because EXPECT_THROW checks only the type, and the error code matters here.
    try {
        TtsCacheDirectory::ensure();
        FAIL() << "expected an error";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::not_a_directory));
    }
    // The refusal must also leave the user's file in place, not replace it with a folder.
    EXPECT_TRUE(fs::is_regular_file(scratch / "c" / "ombrisonic"));
}

}  // namespace
}  // namespace ombrisonic
