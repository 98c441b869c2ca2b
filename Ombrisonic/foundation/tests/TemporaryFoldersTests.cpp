// Temporary files go to a folder of this process's own that only this user
// can enter, on disk: in the cache folder, elsewhere (under an unpredictable
// name) when that is memory or someone else's, and a start removes what
// processes that ended left, never what a running one holds.
#include "TemporaryFolderChoice.h"

#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Folders.h"

#include "ChildTestProcess.h"
#include "DiskScratch.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;

const char* const kChildVariable = "TV_TEMPORARY_FOLDER_CHILD";
constexpr uid_t kOtherUser = 65534;

std::string uidText() { return std::to_string(::getuid()); }

// A folder of this user's that no one else may enter.
bool isPrivateFolder(const fs::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 0777) == 0700;
}

bool canWriteIn(const fs::path& folder) {
    const fs::path probe = folder / "probe.raw";
    { std::ofstream(probe) << "audio"; }
    std::error_code error;
    const bool written = fs::file_size(probe, error) == 5;
    fs::remove(probe, error);
    return written;
}

void writeAudioFile(const fs::path& file, const std::string& text = "audio") {
    std::ofstream(file) << text;
}

// Gives a folder or file to another user; false where this process may not (not root).
bool giveToAnotherUser(const fs::path& path) { return ::lchown(path.c_str(), kOtherUser, kOtherUser) == 0; }

bool loggedWarningWith(const dltest::LogCapture& log, const std::vector<std::string>& parts) {
    for (const auto& record : log.records()) {
        if (record.level != AppLogger::Level::warning || record.category != "TemporaryFiles") continue;
        bool all = true;
        for (const auto& part : parts) all = all && record.message.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

class TemporaryFoldersTest : public ::testing::Test {
protected:
    TemporaryFoldersTest() { fs::create_directories(tmp()); }

    fs::path cache() const { return scratch_ / "cache"; }
    fs::path tmp() const { return scratch_ / "tmp"; }
    fs::path root() const { return cache() / "Ombrisonic" / "Temporary"; }
    std::map<std::string, std::string> variables() const {
        return {{"XDG_CACHE_HOME", cache().string()}, {"TMPDIR", tmp().string()}};
    }

    tvtest::DiskScratchDir scratch_;
    dltest::LogCapture log_;
};

TEST_F(TemporaryFoldersTest, OneFolderPerProcessInTheCacheFolderOnlyThisUserCanEnter) {
    // The name earlier versions used, taken by someone: no longer in the way.
    fs::create_directory_symlink(scratch_.path(), tmp() / ("ombrisonic-" + uidText()));
    auto variables = this->variables();
    variables["XDG_RUNTIME_DIR"] = "/run/user/1000";
    ScopedEnvironment environment(variables);
    EXPECT_EQ(temporaryFilesRoot(), root());

    const fs::path folder = privateDiskTemporaryDirectory();
    EXPECT_EQ(folder.parent_path(), root());
    EXPECT_TRUE(folder.filename().string().starts_with("run-")) << folder;
    EXPECT_TRUE(isPrivateFolder(folder));
    EXPECT_TRUE(isPrivateFolder(root()));
    EXPECT_FALSE(detail::memoryFileSystem(folder));
    EXPECT_TRUE(canWriteIn(folder));
    EXPECT_EQ(privateDiskTemporaryDirectory(), folder);
    EXPECT_TRUE(log_.records().empty()) << "nothing to say about the first choice";

    // Removed from under the process: a new one, not the name again.
    fs::remove_all(folder);
    const fs::path again = privateDiskTemporaryDirectory();
    EXPECT_NE(again, folder);
    EXPECT_TRUE(isPrivateFolder(again));
}

// Small files, and the ones a later start looks for: the runtime folder, else the root.
TEST_F(TemporaryFoldersTest, SmallFilesGoToTheRuntimeFolderElseToTheRoot) {
    {
        auto variables = this->variables();
        variables["XDG_RUNTIME_DIR"] = "/run/user/1000";
        ScopedEnvironment environment(variables);
        EXPECT_EQ(privateTemporaryDirectory(), fs::path("/run/user/1000"));
    }
    ScopedEnvironment environment(variables());
    EXPECT_EQ(privateTemporaryDirectory(), root());
    EXPECT_TRUE(isPrivateFolder(root()));
}

// Whoever takes the folder's name first, temporary files still have a place.
TEST_F(TemporaryFoldersTest, AFolderSomeoneElseMadeFirstDoesNotStopTemporaryFiles) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path& root, const fs::path& elsewhere)> take;  // false: not possible here
        const char* reason;
    };
    const Case cases[] = {
        {"another user's folder",
         [](const fs::path& root, const fs::path&) { return fs::create_directories(root) && giveToAnotherUser(root); },
         "belongs to another user"},
        {"another user's folder open to all",
         [](const fs::path& root, const fs::path&) {
             fs::create_directories(root);
             fs::permissions(root, fs::perms::all);
             return giveToAnotherUser(root);
         },
         "belongs to another user"},
        {"a link to a folder of ours",
         [](const fs::path& root, const fs::path& elsewhere) {
             fs::create_directories(root.parent_path());
             fs::create_directory_symlink(elsewhere, root);
             return true;
         },
         "is a link"},
        {"a link to nowhere",
         [](const fs::path& root, const fs::path&) {
             fs::create_directories(root.parent_path());
             fs::create_directory_symlink("/nonexistent-talvero-folder", root);
             return true;
         },
         "is a link"},
        {"a file",
         [](const fs::path& root, const fs::path&) {
             fs::create_directories(root.parent_path());
             writeAudioFile(root);
             return true;
         },
         "is not a folder"},
        // The cache folder itself: whoever may change it may take what is made inside.
        {"a cache folder of another user's open to all",
         [](const fs::path& root, const fs::path&) {
             const fs::path cache = root.parent_path().parent_path();
             fs::create_directories(cache);
             fs::permissions(cache, fs::perms::all);
             return giveToAnotherUser(cache);
         },
         "is in a folder not its own"},
        {"a cache folder of ours open to all",
         [](const fs::path& root, const fs::path&) {
             const fs::path cache = root.parent_path().parent_path();
             fs::create_directories(cache);
             fs::permissions(cache, fs::perms::all);
             return true;
         },
         "is in a folder not its own"},
        {"a cache folder that is a link to a folder open to all",
         [](const fs::path& root, const fs::path& elsewhere) {
             const fs::path cache = root.parent_path().parent_path();
             fs::create_directories(elsewhere / "open");
             fs::permissions(elsewhere / "open", fs::perms::all);
             fs::create_directory_symlink(elsewhere / "open", cache);
             return true;
         },
         "is in a folder not its own"},
    };
    int ran = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cache());
        const fs::path elsewhere = scratch_ / "elsewhere";
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        if (!c.take(root(), elsewhere)) continue;  // no second user can be simulated so
        ++ran;
        ScopedEnvironment environment(variables());  // no runtime folder either

        const fs::path folder = privateDiskTemporaryDirectory();
        EXPECT_EQ(folder.parent_path(), tmp());
        const std::string prefix = "ombrisonic-" + uidText() + "-";
        EXPECT_TRUE(folder.filename().string().starts_with(prefix)) << folder;
        EXPECT_EQ(folder.filename().string().size(), prefix.size() + 6) << "an unpredictable name";
        EXPECT_TRUE(isPrivateFolder(folder));
        EXPECT_TRUE(canWriteIn(folder));
        EXPECT_TRUE(loggedWarningWith(log_, {root().string() + " " + c.reason, folder.string()}));

        const fs::path small = privateTemporaryDirectory();
        EXPECT_NE(small, root());
        EXPECT_TRUE(isPrivateFolder(small));
        EXPECT_TRUE(canWriteIn(small));
        for (const auto& entry : fs::recursive_directory_iterator(elsewhere)) {
            EXPECT_FALSE(entry.is_regular_file()) << "something went where the link points: " << entry.path();
        }
        fs::remove_all(folder);
        if (fs::is_symlink(cache())) fs::remove(cache());
    }
    EXPECT_GE(ran, 5);
}

// The child: asks for its folders as another user, whose cache folder it may
// not write in, and prints what the log said.
TEST(TemporaryFoldersChild, AsksForItsFoldersAsAnotherUser) {
    if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs only as a child of the cache tests";
    if (::getuid() == 0 && (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)) GTEST_FAIL() << "setuid";
    dltest::LogCapture log;
    const fs::path folder = privateDiskTemporaryDirectory();
    std::cout << "folder " << folder.string() << std::endl;
    for (const auto& message : log.messages()) std::cout << "log " << message << std::endl;
}

// A cache folder the user cannot write in (read-only, or another's): passed
// over, and the log gives that as the cause, not a missing file.
TEST_F(TemporaryFoldersTest, ACacheFolderThatCannotBeWrittenInIsPassedOverForItsRealCause) {
    fs::create_directories(cache());
    fs::permissions(cache(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Another user, where this runs as root (who may write anywhere).
    fs::permissions(tmp(), fs::perms::all | fs::perms::sticky_bit);
    auto childVariables = variables();
    childVariables[kChildVariable] = "1";
    tvtest::ChildTestProcess child("TemporaryFoldersChild.AsksForItsFoldersAsAnotherUser", childVariables);
    const auto folder = child.waitFor("folder ");
    ASSERT_TRUE(folder) << "the child said nothing";
    EXPECT_EQ(fs::path(folder->substr(7)).parent_path(), tmp());
    std::vector<std::string> said;
    while (const auto line = child.nextLine(std::chrono::seconds(30))) said.push_back(*line);
    bool cause = false;
    for (const auto& line : said) {
        EXPECT_EQ(line.find("No such file or directory"), std::string::npos) << line;
        cause = cause || (line.find(root().string() + " cannot be made (Permission denied)") != std::string::npos);
    }
    EXPECT_TRUE(cause) << ::testing::PrintToString(said);
    fs::remove_all(folder->substr(7));
}

// The application's quit removes its own folder with what is in it; a later
// use makes a new one.
TEST_F(TemporaryFoldersTest, TheProcessesOwnFolderGoesAtItsEnd) {
    ScopedEnvironment environment(variables());
    const fs::path folder = privateDiskTemporaryDirectory();
    writeAudioFile(folder / "talvero-import-copy.wav");
    removeOwnTemporaryFiles();
    EXPECT_FALSE(fs::exists(folder));
    const fs::path again = privateDiskTemporaryDirectory();
    EXPECT_NE(again, folder);
    EXPECT_TRUE(isPrivateFolder(again));
}

// A worker the quit does not wait for (an import cutting its pieces) may
// still be writing as the folder goes: what it writes after is refused, and
// nothing is left behind for the next start to find.
TEST_F(TemporaryFoldersTest, APieceWrittenWhileTheFolderGoesIsNotLeftBehind) {
    ScopedEnvironment environment(variables());
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path folder = privateDiskTemporaryDirectory();
        std::atomic<bool> stop = false;
        std::atomic<int> written = 0;
        std::thread worker([&] {
            for (int piece = 0; !stop; ++piece) {
                const fs::path path = folder / ("talvero-chunk-" + std::to_string(piece) + ".wav");
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (fd < 0) continue;  // refused: the folder is gone
                ::close(fd);
                ++written;
            }
        });
        while (written < 50) std::this_thread::yield();
        removeOwnTemporaryFiles();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
        worker.join();
        EXPECT_FALSE(fs::exists(folder));
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(root())) left.push_back(entry.path().string());
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

TEST_F(TemporaryFoldersTest, AFolderOfOursLeftOpenToOthersIsClosedAndUsed) {
    fs::create_directories(root());
    fs::permissions(root(), fs::perms::all);
    ScopedEnvironment environment(variables());
    EXPECT_EQ(privateDiskTemporaryDirectory().parent_path(), root());
    EXPECT_TRUE(isPrivateFolder(root()));
}

// Memory is no place for hours of audio: passed over with a word in the log.
TEST_F(TemporaryFoldersTest, AFolderInMemoryIsPassedOverAndTheLogSaysWhatWasUsed) {
    if (!detail::memoryFileSystem("/dev/shm")) GTEST_SKIP() << "/dev/shm is not memory here";
    std::random_device random;
    const fs::path memory = fs::path("/dev/shm") / ("tvtest-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(random()));
    fs::create_directories(memory / "shared");
    struct RemoveAtEnd {
        fs::path path;
        ~RemoveAtEnd() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeAtEnd{memory};

    {
        ScopedEnvironment environment({{"XDG_CACHE_HOME", (memory / "cache").string()}, {"TMPDIR", tmp().string()}});
        const fs::path folder = privateDiskTemporaryDirectory();
        EXPECT_EQ(folder.parent_path(), tmp());
        EXPECT_TRUE(loggedWarningWith(
            log_, {"Temporary files go to " + folder.string(), (memory / "cache/Ombrisonic/Temporary").string() +
                                                                   " is memory (tmpfs)"}));
    }

    // None on disk: the first that takes a folder, and the log says so.
    const std::vector<detail::TemporaryFolderCandidate> inMemory{
        {memory / "root", "run-", true}, {memory / "shared", "shared-", false}};
    const auto folder = detail::chooseProcessFolder(inMemory);
    EXPECT_EQ(folder.path.parent_path(), memory / "root");
    EXPECT_TRUE(isPrivateFolder(folder.path));
    EXPECT_TRUE(loggedWarningWith(
        log_, {"No folder on disk for temporary files", (memory / "root").string() + " is memory (tmpfs)",
               (memory / "shared").string() + " is memory (tmpfs)", "using " + folder.path.string() + ", which is memory (tmpfs)"}));
    ::close(folder.lock);

    // Nothing usable at all: an error that says why.
    writeAudioFile(memory / "file");
    const std::vector<detail::TemporaryFolderCandidate> unusable{
        {memory / "file", "run-", true}, {memory / "missing", "shared-", false}};
    try {
        detail::chooseProcessFolder(unusable);
        ADD_FAILURE() << "made a folder";
    } catch (const fs::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find((memory / "file").string() + " is not a folder"), std::string::npos)
            << error.what();
    }
}

// The child: makes its folder, puts audio in it and runs until killed.
TEST(TemporaryFoldersChild, HoldsItsFolderUntilKilled) {
    if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs only as a child of the sweep test";
    const fs::path folder = privateDiskTemporaryDirectory();
    writeAudioFile(folder / "ombrisonic-streaming-child.raw");
    std::cout << "folder " << folder.string() << std::endl;
    std::this_thread::sleep_for(std::chrono::minutes(2));  // never reached when the parent is there
}

TEST_F(TemporaryFoldersTest, AStartRemovesWhatEndedProcessesLeftAndNothingElse) {
    auto childVariables = variables();
    childVariables[kChildVariable] = "1";
    tvtest::ChildTestProcess killed("TemporaryFoldersChild.HoldsItsFolderUntilKilled", childVariables);
    tvtest::ChildTestProcess running("TemporaryFoldersChild.HoldsItsFolderUntilKilled", childVariables);
    const auto killedLine = killed.waitFor("folder ");
    const auto runningLine = running.waitFor("folder ");
    ASSERT_TRUE(killedLine && runningLine);
    const fs::path killedFolder = killedLine->substr(7);
    const fs::path runningFolder = runningLine->substr(7);
    ASSERT_EQ(killedFolder.parent_path(), root());
    ASSERT_TRUE(killed.kill());

    ScopedEnvironment environment(variables());
    // Others' things that look like ours, and what an ended process left in a shared folder.
    const fs::path kept = scratch_ / "kept";
    fs::create_directories(kept);
    writeAudioFile(kept / "keep.raw");
    fs::create_directory_symlink(kept, root() / "run-linked");
    fs::create_directory_symlink(kept, tmp() / ("ombrisonic-" + uidText() + "-linked"));
    const fs::path foreign = root() / "run-foreign";
    fs::create_directories(foreign);
    const bool foreignIsForeign = giveToAnotherUser(foreign);
    const fs::path endedShared = tmp() / ("ombrisonic-" + uidText() + "-Ab12Cd");
    fs::create_directories(endedShared);
    writeAudioFile(endedShared / "talvero-chunk-1.wav");
    // What earlier versions left in their fixed folder: old audio goes, the rest stays.
    fs::remove(tmp() / ("ombrisonic-" + uidText()));
    const fs::path legacyFolder = tmp() / ("ombrisonic-" + uidText());
    fs::create_directories(legacyFolder);
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"ombrisonic-streaming-old.raw", "talvero-chunk-old.wav", "settings.ini"}) {
        writeAudioFile(legacyFolder / name);
        fs::last_write_time(legacyFolder / name, hourAgo);
    }
    writeAudioFile(legacyFolder / "ombrisonic-streaming-being-written.raw");
    const fs::path own = privateDiskTemporaryDirectory();  // the first use sweeps too

    removeTemporaryFilesOfEndedProcesses();
    EXPECT_FALSE(fs::exists(killedFolder)) << "a killed process's audio outlived it";
    EXPECT_FALSE(fs::exists(endedShared));
    EXPECT_TRUE(fs::exists(runningFolder / "ombrisonic-streaming-child.raw")) << "a running process's file went";
    EXPECT_TRUE(fs::is_directory(own));
    EXPECT_TRUE(fs::is_symlink(root() / "run-linked"));
    EXPECT_TRUE(fs::is_symlink(tmp() / ("ombrisonic-" + uidText() + "-linked")));
    EXPECT_TRUE(fs::exists(kept / "keep.raw"));
    if (foreignIsForeign) EXPECT_TRUE(fs::is_directory(foreign));
    EXPECT_FALSE(fs::exists(legacyFolder / "ombrisonic-streaming-old.raw"));
    EXPECT_FALSE(fs::exists(legacyFolder / "talvero-chunk-old.wav"));
    EXPECT_TRUE(fs::exists(legacyFolder / "settings.ini"));
    EXPECT_TRUE(fs::exists(legacyFolder / "ombrisonic-streaming-being-written.raw")) << "may be an older copy's, running";

    // Once it has ended too, its folder goes at the next start.
    ASSERT_TRUE(running.kill());
    removeTemporaryFilesOfEndedProcesses();
    EXPECT_FALSE(fs::exists(runningFolder));
    EXPECT_TRUE(fs::is_directory(own));
}

}  // namespace
}  // namespace ombrisonic
