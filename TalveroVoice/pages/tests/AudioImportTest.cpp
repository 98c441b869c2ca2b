/*
 * Checks how audio files are imported: the name a copy gets, the copying itself and which files
 * count as audio. AudioImportCopyTest gives each copy test a source of about 3 MB and an empty
 * target folder; the tests copy directly or through refusal() and then look at the folder, the
 * source or the message. Failures are brought about for real, with pipes, a missing file, a
 * file-size limit and a stopped token, so the tests rely on POSIX calls.
 */
#include "talvero/pages/AudioImport.h"
#include "talvero/WorkCancelled.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <QUrl>

#include <csignal>
#include <fstream>
#include <regex>
#include <stop_token>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

namespace audio_import_tests {

namespace fs = std::filesystem;
namespace pages = talvero::pages;

// Fixed, so that the expected names can be written out in full.
const std::string kUuid = "0F6A3B52-1C44-4C0E-9F0B-4D2A7C1E5B90";

std::string importFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads raw bytes without skipping whitespace. A file that cannot be opened gives an empty
    // string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeImportFile(const fs::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<fs::path> importFolderEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
    return entries;
}

TEST(AudioImport, CopyNamesKeepTheBaseNameAndFitTheLimit) {
    const std::string head = "talvero-import-" + kUuid + "-";
    EXPECT_EQ(pages::importCopyName(pages::kImportCopyPrefix, kUuid, "Memo 1.m4a"), head + "Memo 1.m4a");
    EXPECT_EQ(pages::importCopyName(pages::kDropCopyPrefix, kUuid, "a.wav"), "talvero-drop-" + kUuid + "-a.wav");

    // The head is 52 bytes long (15 for the prefix, 36 for the identifier, 1 for the dash), which
    // leaves 203. A name of exactly that length must stay uncut.
    const std::size_t room = 255 - head.size();
    const std::string fits(room, 'x');
    EXPECT_EQ(pages::importCopyName(pages::kImportCopyPrefix, kUuid, fits), head + fits);
    // Too long: the stem loses its end, the extension stays.
    const std::string longName = std::string(300, 'y') + ".flac";
    const std::string cut = pages::importCopyName(pages::kImportCopyPrefix, kUuid, longName);
    EXPECT_EQ(cut.size(), 255u);
    // The extension takes 5 of the 203 bytes, so 198 of the 300 letters remain.
    EXPECT_EQ(cut, head + std::string(room - 5, 'y') + ".flac");
    // Never half a character: "é" is two bytes and would straddle the limit.
    std::string accents;
    while (accents.size() < 400) accents += "é";
    const std::string accented = pages::importCopyName(pages::kImportCopyPrefix, kUuid, accents + ".wav");
    // After ".wav" 199 bytes are left for the stem, an odd number. Only 99 two-byte letters fit,
    // which makes 254 bytes in all, so the size cannot be pinned to 255.
    EXPECT_LE(accented.size(), 255u);
    EXPECT_TRUE(accented.ends_with("é.wav")) << accented;
    // No extension: cut at the limit.
    EXPECT_EQ(pages::importCopyName(pages::kImportCopyPrefix, kUuid, std::string(400, 'z')).size(), 255u);
}

class AudioImportCopyTest : public ::testing::Test {
protected:
    AudioImportCopyTest() {
        fs::create_directories(folder);
        writeImportFile(source, bytes);
        // Taken after the write, so a later difference means the import touched the source.
        before = fs::last_write_time(source);
    }
    void expectOriginalUnchanged() {
        EXPECT_EQ(importFileBytes(source), bytes);
        EXPECT_EQ(fs::last_write_time(source), before);
    }
    // Returns the message of the ImportError, or "copied" when nothing was thrown, so an
    // unexpected success shows up in the comparison. Other exceptions are not caught and fail the
    // test.
    std::string refusal(const fs::path& from) {
        try {
            pages::copyForTranscription(from, folder, pages::kImportCopyPrefix);
        } catch (const pages::ImportError& error) {
            return error.what();
        }
        return "copied";
    }

    // Must stay ahead of `folder` and `source`: members are initialised in order of declaration,
    // and both are built from its path.
    tvtest::ScratchDir scratch;
    fs::path folder = scratch.path() / "private";
    fs::path source = scratch.path() / "Memo 1.m4a";
    // 3,000,003 bytes, well above the 1,000,000 byte limit set in AFailedCopyLeavesNoPartialFile.
    // The different tail makes a copy that lost its end compare unequal.
    std::string bytes = std::string(3'000'000, '\x5a') + "end";
    fs::file_time_type before;
};

TEST_F(AudioImportCopyTest, CopiesIntoTheFolderUnderThePrefixedNameForTheOwnerOnly) {
    const fs::path copy = pages::copyForTranscription(source, folder, pages::kImportCopyPrefix);
    EXPECT_EQ(copy.parent_path(), folder);
    // The pattern asks for a random (version 4) UUID in capitals: a 4 opens the third group, and
    // 8, 9, A or B the fourth.
    EXPECT_TRUE(std::regex_match(copy.filename().string(),
                                 std::regex("talvero-import-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-"
                                            "[0-9A-F]{12}-Memo 1\\.m4a")))
        << copy;
    EXPECT_EQ(importFileBytes(copy), bytes);
    // Exactly mode 0600: any right for group or others fails the comparison.
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    expectOriginalUnchanged();
    // A second import of the same file is a copy of its own.
    const fs::path again = pages::copyForTranscription(source, folder, pages::kDropCopyPrefix);
    EXPECT_NE(again, copy);
    pages::removeImportCopy(copy);
    pages::removeImportCopy(again);
    EXPECT_TRUE(importFolderEntries(folder).empty());
}

TEST_F(AudioImportCopyTest, RefusesWhatIsNoRegularFileAndLeavesNothing) {
    const fs::path fifo = scratch.path() / "stream.wav";
    // Opening a pipe for reading normally waits for a writer. None ever comes here, so an import
    // that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(scratch.path() / "album.wav");
    EXPECT_EQ(refusal(fifo), "\"stream.wav\" is not a regular file and cannot be imported.");
    EXPECT_EQ(refusal(scratch.path() / "album.wav"), "\"album.wav\" is not a regular file and cannot be imported.");
    EXPECT_EQ(refusal("/dev/null"), "\"null\" is not a regular file and cannot be imported.");
    // A missing file gets a message of its own, with the system's reason, and is not reported as
    // an irregular file.
    EXPECT_EQ(refusal(scratch.path() / "gone.wav"), "\"gone.wav\" could not be read: No such file or directory.");
    EXPECT_TRUE(importFolderEntries(folder).empty());
    // A link to a regular file is that file.
    const fs::path link = scratch.path() / "link.m4a";
    fs::create_symlink(source, link);
    const fs::path copy = pages::copyForTranscription(link, folder, pages::kImportCopyPrefix);
    // The copy is named after the link, while its bytes come from the file the link points to.
    EXPECT_TRUE(copy.filename().string().ends_with("-link.m4a"));
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(importFileBytes(copy), bytes);
}

TEST_F(AudioImportCopyTest, AFailedCopyLeavesNoPartialFile) {
    // A file-size limit below the source's size makes the write fail half-way.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with the "File too
    // large" error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, which is what allows the old value to
    // be set again below.
    limited.rlim_cur = 1'000'000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The message is kept and checked later, because limit and signal handling apply to the whole
    // process and are put back first.
    const std::string message = refusal(source);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(message, "\"Memo 1.m4a\" could not be copied: File too large.");
    EXPECT_TRUE(importFolderEntries(folder).empty());
    expectOriginalUnchanged();
    // A folder that is gone.
    fs::remove_all(folder);
    // The source is still there, so the sentence speaks of copying, not of reading.
    EXPECT_EQ(refusal(source), "\"Memo 1.m4a\" could not be copied: No such file or directory.");
}

TEST(AudioImport, LocalFilesAndAudioTypes) {
    tvtest::ScratchDir scratch;
    // A web address is refused although its name ends in .wav; only URLs of local files become
    // paths.
    EXPECT_THROW(pages::localFileOfURL(QUrl("https://example.com/memo.wav")), pages::ImportError);
    EXPECT_EQ(pages::localFileOfURL(QUrl::fromLocalFile("/tmp/Memo 1.m4a")), fs::path("/tmp/Memo 1.m4a"));

    const fs::path flac = tvtest::fixturePath("audio/sine440_16k_mono.flac");
    ASSERT_TRUE(fs::exists(flac)) << flac;
    EXPECT_TRUE(pages::isAudioFile(flac));
    // By content: a FLAC file under another name is still audio; text named .txt is not.
    fs::copy_file(flac, scratch.path() / "recording.bin");
    EXPECT_TRUE(pages::isAudioFile(scratch.path() / "recording.bin"));
    writeImportFile(scratch.path() / "notes.txt", "plain words\n");
    EXPECT_FALSE(pages::isAudioFile(scratch.path() / "notes.txt"));
    const fs::path fifo = scratch.path() / "pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The name ends in .wav, yet a pipe is not audio. The check must also return without waiting
    // for a writer.
    EXPECT_FALSE(pages::isAudioFile(fifo));
    EXPECT_FALSE(pages::isAudioFile(scratch.path()));

    const QString filter = pages::audioFileNameFilter();
    EXPECT_TRUE(filter.startsWith("Audio files (")) << filter.toStdString();
    // Only the opening words and these five patterns are required, so the filter may list further
    // types in any order.
    for (const char* pattern : {"*.wav", "*.mp3", "*.flac", "*.m4a", "*.ogg"}) {
        EXPECT_TRUE(filter.contains(pattern)) << pattern;
    }
}

// A copy whose run was cancelled ends as cancelled and leaves no file, the original untouched.
TEST_F(AudioImportCopyTest, AStoppedCopyLeavesNothing) {
    std::stop_source stop;
    // The stop is requested before the copy starts, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(pages::copyForTranscription(source, folder, pages::kImportCopyPrefix, stop.get_token()),
                 talvero::WorkCancelled);
    EXPECT_TRUE(importFolderEntries(folder).empty());
    expectOriginalUnchanged();
}

}  // namespace audio_import_tests
