/*
 * Checks the transcript export from the proposed file name, through the extension added to a typed
 * path and the text built from a record, to the bytes on disk. The dates and time zone are fixed
 * here, so the expected strings do not depend on the machine's own zone. Writes go to real files
 * in scratch folders and answer with an empty optional on success or a message for the user.
 */
#include "talvero/pages/TranscriptExport.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace pages = talvero::pages;

namespace {

const pages::DateEnvironment kBerlinUS{"en_US", "Europe/Berlin", {}};

// 15 December 2026, 15:04 in Berlin (UTC+1).
const auto kDecember15 = tvtest::unixTime(1797343440);

// Reads in binary so the bytes are compared as they stand on disk. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(TranscriptExportTest, ProposedNameHasNoSlashes) {
    // The en_US date has slashes, which would split the name into folders, so they become dashes;
    // the German dots stay.
    EXPECT_EQ(pages::exportFileName(kDecember15, kBerlinUS), "Talvero Vurer 12-15-2026.txt");
    EXPECT_EQ(pages::exportFileName(kDecember15, {"de_DE", "Europe/Berlin", {}}), "Talvero Vurer 15.12.2026.txt");
}

TEST(TranscriptExportTest, ANameTypedWithoutTheExtensionGetsIt) {
    const struct {
        const char* typed;
        const char* written;
    } rows[] = {
        {"/home/u/Notes", "/home/u/Notes.txt"},
        {"/home/u/minutes v1.2", "/home/u/minutes v1.2.txt"},
        {"/home/u/draft.md", "/home/u/draft.md.txt"},
        {"/home/u/Sitzung über Q3", "/home/u/Sitzung über Q3.txt"},
        {"/home/u/.txt", "/home/u/.txt.txt"},  // a hidden file named only by its extension
        {"/home/u/Notes.txt", "/home/u/Notes.txt"},
        {"/home/u/NOTES.TXT", "/home/u/NOTES.TXT"},
        {"/home/u/notes.Txt", "/home/u/notes.Txt"},
        {"/home/u/a.txt.bak", "/home/u/a.txt.bak.txt"},
        {"/home/u.txt/plan", "/home/u.txt/plan.txt"},
    };
    // Only a last extension of .txt, in whichever case, counts: a.txt.bak gets a second one, and
    // the dot in the folder u.txt is not looked at.
    for (const auto& row : rows) {
        EXPECT_EQ(pages::exportPathWithExtension(row.typed), std::filesystem::path(row.written)) << row.typed;
    }
}

TEST(TranscriptExportTest, ExactBytes) {
    tvtest::TranscriptFixtureStore store;
    auto record = store.add({"Hello there.", "hello there", kDecember15});
    EXPECT_EQ(pages::exportText(*record, kBerlinUS),
              "12/15/2026, 3:04\u202FPM\n\nHello there.\n\n--- Raw transcript ---\nhello there");
    // An emptied text keeps its place: the two line breaks before it and the two after it now
    // stand together as four.
    record->text.set("");
    EXPECT_EQ(pages::exportText(*record, kBerlinUS),
              "12/15/2026, 3:04\u202FPM\n\n\n\n--- Raw transcript ---\nhello there");

    tvtest::ScratchDir dir;
    const auto path = dir / "out.txt";
    // The temporary stream closes at the end of this statement, so the 24 old bytes are on disk
    // before the 6 new ones replace them.
    std::ofstream(path) << "older and longer content";
    EXPECT_EQ(pages::writeExportFile(path, "caf\u00E9\n"), std::nullopt);
    EXPECT_EQ(readFile(path), "caf\u00E9\n");  // replaced whole, no byte-order mark
}

// Each failure names the file and its folder, says why, and gives the way out.
TEST(TranscriptExportTest, UnwritableFolderReportsAndKeepsNothing) {
    tvtest::ScratchDir dir;
    std::ofstream(dir / "plain") << "a file, not a folder";
    const auto locked = dir / "locked";
    std::filesystem::create_directory(locked);
    struct Case {
        std::filesystem::path path;
        const char* folder;
        const char* why;
    };
    std::vector<Case> cases{{dir / "missing" / "out.txt", "missing", "the folder is not there"},
                            {dir / "plain" / "out.txt", "plain", "a file, not a folder"}};
    // Root writes into read-only folders.
    if (::geteuid() != 0) cases.push_back({locked / "out.txt", "locked", "the folder is read-only for you"});
    ::chmod(locked.c_str(), 0500);
    for (const Case& c : cases) {
        const auto error = pages::writeExportFile(c.path, "x");
        // Fatal, because the lines below read through error.
        ASSERT_NE(error, std::nullopt) << c.path;
        EXPECT_NE(error->find("\u201Cout.txt\u201D could not be saved in \u201C" + std::string(c.folder) + "\u201D"),
                  std::string::npos)
            << *error;
        EXPECT_NE(error->find(c.why), std::string::npos) << *error;
        EXPECT_NE(error->find("Choose another folder"), std::string::npos) << *error;
    }
    ::chmod(locked.c_str(), 0700);
    // The refused write left no partial file behind; run as root, no write was tried in this
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}
