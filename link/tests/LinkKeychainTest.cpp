/*
 * Checks that keys saved by name survive in a file, readable by its owner only, and that one
 * name's key can be replaced or removed without touching another's. Each test works in a scratch
 * folder of its own. Absence is an ordinary answer: load returns nothing and remove returns false.
 */
#include "TestSupport.h"
#include "sembrel/LinkKeychain.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include <fstream>

namespace sembrel {
namespace {

TEST(LinkKeychainFile, SavesLoadsReplacesAndDeletes) {
    tvtest::ScratchDir dir;
    const auto folder = dir / "data";
    auto keychain = LinkKeychain::file(folder);
    // The folder does not exist yet, which load and remove must bear; the first save has to create
    // it.
    EXPECT_FALSE(keychain->load("mac"));
    EXPECT_FALSE(keychain->remove("mac"));

    const Bytes first(32, 1), second(32, 2), other(32, 3);
    ASSERT_TRUE(keychain->save(first, "mac"));
    ASSERT_TRUE(keychain->save(other, "phone"));
    EXPECT_EQ(keychain->load("mac"), first);
    ASSERT_TRUE(keychain->save(second, "mac"));
    EXPECT_EQ(keychain->load("mac"), second);

    // A second store on the same folder sees the same items (they outlive the process).
    EXPECT_EQ(LinkKeychain::file(folder)->load("phone"), other);

    EXPECT_TRUE(keychain->remove("mac"));
    EXPECT_FALSE(keychain->load("mac"));
    EXPECT_FALSE(keychain->remove("mac"));
    EXPECT_EQ(keychain->load("phone"), other);
}

TEST(LinkKeychainFile, FileIsOwnerOnlyAndReplacedWhole) {
    tvtest::ScratchDir dir;
    auto keychain = LinkKeychain::file(dir.path());
    ASSERT_TRUE(keychain->save(Bytes(32, 7), "mac"));
    const auto path = dir / LinkKeychain::fileName();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto before = info.st_ino;

    ASSERT_TRUE(keychain->save(Bytes(32, 8), "mac"));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Rewriting in place would keep the inode number.
    EXPECT_NE(info.st_ino, before);  // a new file renamed over the old one
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);  // no temporary file left behind
}

TEST(LinkKeychainFile, UnreadableFileLoadsNothingAndIsReplacedOnSave) {
    tvtest::ScratchDir dir;
    { std::ofstream(dir / LinkKeychain::fileName()) << "not json"; }
    auto keychain = LinkKeychain::file(dir.path());
    EXPECT_FALSE(keychain->load("mac"));
    // The damaged content is not kept or merged: saving starts a new file.
    ASSERT_TRUE(keychain->save(Bytes(32, 9), "mac"));
    EXPECT_EQ(keychain->load("mac"), Bytes(32, 9));
}

}  // namespace
}  // namespace sembrel

namespace sembrel {
namespace {

TEST(LinkKeychainSystem, WithoutASecretServiceTheFileStoreIsUsed) {
    // No session bus here, so the user's real keychain is never touched.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/talvero-test-bus", 1);
    tvtest::ScratchDir dir;
    auto keychain = LinkKeychain::system(dir.path());
    ASSERT_TRUE(keychain->save(Bytes(32, 1), "mac"));
    EXPECT_TRUE(std::filesystem::exists(dir / LinkKeychain::fileName()));
    // Read back through the plain file store, which shows that the fallback writes the same file
    // in the same form.
    EXPECT_EQ(LinkKeychain::file(dir.path())->load("mac"), Bytes(32, 1));
}

}  // namespace
}  // namespace sembrel
