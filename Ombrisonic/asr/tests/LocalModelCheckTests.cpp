// A public export's folder judged on this computer: a copied folder whose
// files match the pins loads with no hub at all, a damaged one is named and
// repaired by the next download.

#include "FrameCode.h"
#include "HubFixture.h"
#include "InstalledExports.h"
#include "LogCapture.h"
#include "ManagerFixtureSets.h"
#include "RefusingAddress.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/foundation/PublicModelExports.h"

#include <gtest/gtest.h>

namespace ombrisonic {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LocalModelState. Without it a failed comparison would not show the state in readable form.
void PrintTo(const LocalModelState& state, std::ostream* out) {
    // Indexed by the enum's value: the names must keep the order of Kind, and a new kind needs its
    // name here.
    static const char* const kinds[]{"complete", "unverified", "missing", "damaged"};
    *out << kinds[static_cast<int>(state.kind)];
    for (const auto& file : state.files) *out << " " << file;
    if (!state.reason.empty()) *out << " (" << state.reason << ")";
}

}  // namespace ombrisonic

namespace ombrisonic::local_model_check_tests {

namespace fs = std::filesystem;
namespace exports = PublicModelExports;
using Kind = LocalModelState::Kind;

// The fixture is published under this repository and revision. The revision is also what the
// marker must hold before a folder counts as verified.
const char* const kV3Repository = "istupakov/parakeet-tdt-0.6b-v3-onnx";
const char* const kV3Revision = "8f23f0c03c8761650bdb5b40aaf3e40d2c15f1ce";

fs::path exportFixture() { return tvtest::fixturePath("asr/export-v3"); }

// File names mapped to their bytes, as publish takes them.
std::map<std::string, std::string> exportFiles() { return dltest::readFolderFiles(exportFixture()); }

// Each test gets a hub that records its requests and a models folder. The fixture's files stand in
// for the public export's, so their sizes and hashes are what a folder is judged by.
class LocalModelCheckTest : public dltest::HubTest {
protected:
    fs::path folder() const { return models / "parakeet-tdt-0.6b-v3"; }

    // The export's five files as a user would copy them in: no marker.
    void copyFolder() {
        fs::create_directories(folder());
        for (const auto& entry : fs::directory_iterator(exportFixture())) {
            fs::copy_file(entry.path(), folder() / entry.path().filename(), fs::copy_options::overwrite_existing);
        }
    }

    // Looks only at whether the marker exists; its revision is checked with folderHoldsRevision.
    bool marked() const { return fs::exists(folder() / DownloadUtils::kRevisionMarkerName); }

    // Held for the whole test. A later InstalledExports changes the expected files, which the
    // recheck test uses to have changed bytes accepted.
    const tvtest::InstalledExports installed{exportFixture()};
};

TEST_F(LocalModelCheckTest, ACopiedFolderLoadsAndInstallsWithNoRequestToTheHub) {
    publish(kV3Repository, kV3Revision, exportFiles());  // a request would find the files
    const struct {
        const char* hub;
        bool reachable;
    } cases[]{{"refusing", false}, {"serving", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hub);
        // Takes the marker of the pass before with it, so the second pass also starts unverified.
        fs::remove_all(folder());
        copyFolder();
        const tvtest::RefusingAddress refusing;
        // The address object is declared first and so outlives the setting that points to it. In
        // the refusing pass a request would fail rather than appear in the hub's list, so that
        // pass rests on the load and download succeeding.
        const ScopedEnvironment registry{{"REGISTRY_URL", c.reachable ? hub.baseURL() : refusing.baseURL()}};
        ASSERT_FALSE(marked());

        const auto manager = managertest::makeManager(AsrModels::load(folder(), std::nullopt, AsrModelVersion::v3));
        const auto samples = asrtest::helloWorldSamples();
        TdtDecoderState state(2);
        EXPECT_EQ(manager->transcribe(std::span<const float>(samples), state).text, "hello world");
        // Verified once: the marker now says so, as after a download.
        EXPECT_TRUE(DownloadUtils::folderHoldsRevision(folder(), kV3Revision));
        // With the folder just verified, an unforced download has nothing to fetch and returns the
        // same folder.
        EXPECT_EQ(AsrModels::download(folder(), false, AsrModelVersion::v3), folder());
        // The message is evaluated only on failure, when the list has a first request to name.
        EXPECT_TRUE(hub.requests().empty()) << hub.requests().front().target;
    }
}

TEST_F(LocalModelCheckTest, ALoadOfAnInstalledSetSaysNothingOfDownloading) {
    copyFolder();
    ASSERT_EQ(LocalModelCheck::verify(folder(), AsrModelVersion::v3).kind, Kind::complete);
    // Capturing starts after the verification, so the counts cover the load alone.
    const dltest::LogCapture log;
    AsrModels::load(folder(), std::nullopt, AsrModelVersion::v3);
    EXPECT_EQ(log.countStartingWith("Downloading ASR models to: "), 0u);
    EXPECT_EQ(log.countStartingWith("Loading ASR models from: "), 1u);
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(LocalModelCheckTest, FolderStatesFromTheFilesAlone) {
    const fs::path encoder = folder() / exports::encoderFile;
    const std::string encoderBytes = dltest::readFile(exportFixture() / exports::encoderFile);
    std::string flipped = encoderBytes;
    // XOR with a non-zero value is sure to change the byte while the size stays the same, which
    // leaves the hash as the only way to notice.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);
    // Each change is judged twice: inspect goes by names, sizes and records, verify also hashes
    // what has no valid record. A wrong size is therefore damaged in both columns, while the
    // flipped encoder is unverified at first and damaged only once hashed.
    const struct {
        const char* name;
        std::function<void()> change;
        LocalModelState inspected;
        LocalModelState verified;
    } cases[]{
        {"copied", [] {}, {Kind::unverified, {}, {}}, {Kind::complete, {}, {}}},
        {"verified", [&] { LocalModelCheck::verify(folder(), AsrModelVersion::v3); }, {Kind::complete, {}, {}},
         {Kind::complete, {}, {}}},
        // A marker with no record of the files' identities (an older build's): hashed once more.
        {"marked", [&] { DownloadUtils::writeMarker(folder(), kV3Revision); }, {Kind::unverified, {}, {}},
         {Kind::complete, {}, {}}},
        {"marked at an older revision", [&] { DownloadUtils::writeMarker(folder(), "0123abcd"); },
         {Kind::unverified, {}, {}}, {Kind::complete, {}, {}}},
        {"vocabulary missing", [&] { fs::remove(folder() / exports::vocabularyFile); },
         {Kind::missing, {exports::vocabularyFile}, {}}, {Kind::missing, {exports::vocabularyFile}, {}}},
        {"encoder short",
         [&] { dltest::writeFile(encoder, encoderBytes.substr(0, encoderBytes.size() - 100)); },
         {Kind::damaged, {exports::encoderFile}, {}}, {Kind::damaged, {exports::encoderFile}, {}}},
        {"encoder short in a marked folder",
         [&] {
             // The marker is written before the file is cut, so a marker with the right revision
             // must not hide a short file.
             DownloadUtils::writeMarker(folder(), kV3Revision);
             dltest::writeFile(encoder, encoderBytes.substr(0, 10));
         },
         {Kind::damaged, {exports::encoderFile}, {}}, {Kind::damaged, {exports::encoderFile}, {}}},
        {"encoder of the right size with other bytes", [&] { dltest::writeFile(encoder, flipped); },
         {Kind::unverified, {}, {}}, {Kind::damaged, {exports::encoderFile}, {}}},
        {"config of another model",
         [&] { dltest::writeFile(folder() / exports::configFile, R"({"model_type":"nemo-conformer-ctc"})"); },
         {Kind::damaged, {exports::configFile}, {}}, {Kind::damaged, {exports::configFile}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        copyFolder();
        c.change();
        // Some changes write a marker themselves, so the check below compares with this instead of
        // expecting none.
        const bool markedBefore = marked();
        // The reason is free text with details, so it is left out of the comparison; for damaged
        // folders its start is checked separately.
        const auto withoutReason = [](LocalModelState state) {
            state.reason.clear();
            return state;
        };
        // inspect has to run first: a successful verify records the files, and inspect would then
        // answer complete.
        EXPECT_EQ(withoutReason(LocalModelCheck::inspect(folder(), AsrModelVersion::v3)), c.inspected);
        const LocalModelState verified = LocalModelCheck::verify(folder(), AsrModelVersion::v3);
        EXPECT_EQ(withoutReason(verified), c.verified);
        if (verified.kind == Kind::damaged) {
            EXPECT_EQ(verified.reason.rfind(verified.files.front() + ": ", 0), 0u) << verified.reason;
            EXPECT_EQ(marked(), markedBefore);  // a damaged folder is never recorded as verified
            EXPECT_TRUE(fs::exists(folder() / verified.files.front()));  // nor emptied
        }
        // Holds for the older marker too: verifying replaces "0123abcd" with the pinned revision,
        // and from then on inspect alone is enough.
        if (verified.kind == Kind::complete) {
            EXPECT_TRUE(DownloadUtils::folderHoldsRevision(folder(), kV3Revision));
            EXPECT_EQ(LocalModelCheck::inspect(folder(), AsrModelVersion::v3).kind, Kind::complete);
        }
    }
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(LocalModelCheckTest, ADownloadReplacesOnlyTheDamagedFile) {
    publish(kV3Repository, kV3Revision, exportFiles());
    // The marked pass shows that a marker with the right revision does not make the download skip
    // a damaged file.
    for (const bool markedFirst : {false, true}) {
        SCOPED_TRACE(markedFirst ? "marked" : "copied");
        fs::remove_all(folder());
        copyFolder();
        if (markedFirst) DownloadUtils::writeMarker(folder(), kV3Revision);
        const std::string vocabulary = dltest::readFile(folder() / exports::vocabularyFile);
        dltest::writeFile(folder() / exports::vocabularyFile, vocabulary.substr(0, vocabulary.size() / 2));
        // The hub's count runs on through both passes, so only the difference is compared.
        const size_t before = fileRequests();

        AsrModels::download(folder(), false, AsrModelVersion::v3);

        EXPECT_EQ(fileRequests(), before + 1);
        // The one request must be for the vocabulary; the intact files are not fetched again.
        EXPECT_NE(hub.requests().back().target.find(exports::vocabularyFile), std::string::npos);
        EXPECT_EQ(dltest::readFile(folder() / exports::vocabularyFile), vocabulary);
        EXPECT_EQ(LocalModelCheck::inspect(folder(), AsrModelVersion::v3).kind, Kind::complete);
    }
}

// One digit of vocab.txt, at the same size: the ids then run out of order.
std::string withOneDigitChanged(std::string vocabulary) {
    // Takes the first line break from the middle of the file on, then the last digit before it,
    // which belongs to the id that ends the line. The text must have such a digit.
    const auto digit = vocabulary.find_last_of("0123456789", vocabulary.find("\n", vocabulary.size() / 2));
    // Counting up would turn 9 into two characters, so it goes down to 8 instead: 41 becomes 42,
    // 59 becomes 58, and the length stays.
    vocabulary[digit] = vocabulary[digit] == '9' ? '8' : static_cast<char>(vocabulary[digit] + 1);
    return vocabulary;
}

TEST_F(LocalModelCheckTest, AFileChangedAfterAVerifiedInstallIsHashedAgain) {
    publish(kV3Repository, kV3Revision, exportFiles());
    const fs::path vocabulary = folder() / exports::vocabularyFile;
    const std::string pinned = exportFiles().at(exports::vocabularyFile);
    const std::string changed = withOneDigitChanged(pinned);
    // With a different size inspect would call the file damaged, and the cases below would no
    // longer test the hash.
    ASSERT_EQ(changed.size(), pinned.size());
    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directories(elsewhere);
    // Writes the target first, then swaps the folder's entry for a link. The old entry must go
    // because create_symlink fails on an existing path; removing a link leaves its target alone.
    const auto linkTo = [&](const std::string& bytes) {
        dltest::writeFile(elsewhere / "vocab.txt", bytes);
        fs::remove(vocabulary);
        fs::create_symlink(elsewhere / "vocab.txt", vocabulary);
    };
    // An exact copy behind a link also counts as changed at first, since it is not the file that
    // was recorded; hashing then clears it. In the last two cases a verified link goes bad, once
    // through its target's bytes and once through where it points.
    const struct {
        const char* name;
        std::function<void()> change;
        Kind verified;
    } cases[]{
        {"one digit changed in place", [&] { dltest::writeFile(vocabulary, changed); }, Kind::damaged},
        {"replaced by a link to a changed copy", [&] { linkTo(changed); }, Kind::damaged},
        {"replaced by a link to an exact copy", [&] { linkTo(pinned); }, Kind::complete},
        {"a verified link whose target then changed",
         [&] {
             linkTo(pinned);
             // A failed ASSERT leaves only this lambda, not the test, but still marks the test as
             // failed.
             ASSERT_EQ(LocalModelCheck::verify(folder(), AsrModelVersion::v3).kind, Kind::complete);
             dltest::writeFile(elsewhere / "vocab.txt", changed);
         },
         Kind::damaged},
        {"a verified link pointed elsewhere",
         [&] {
             linkTo(pinned);
             ASSERT_EQ(LocalModelCheck::verify(folder(), AsrModelVersion::v3).kind, Kind::complete);
             dltest::writeFile(elsewhere / "other.txt", changed);
             fs::remove(vocabulary);
             fs::create_symlink(elsewhere / "other.txt", vocabulary);
         },
         Kind::damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        AsrModels::download(folder(), false, AsrModelVersion::v3);  // a verified install from the hub
        ASSERT_EQ(LocalModelCheck::inspect(folder(), AsrModelVersion::v3).kind, Kind::complete);
        // Counted after the install, so that the check below sees requests made by inspect or
        // verify alone.
        const auto requests = hub.requests().size();

        c.change();
        // Holds for every case: the changes keep the size, so inspect can tell that the record no
        // longer fits but not whether the bytes are wrong.
        EXPECT_EQ(LocalModelCheck::inspect(folder(), AsrModelVersion::v3).kind, Kind::unverified);
        const LocalModelState verified = LocalModelCheck::verify(folder(), AsrModelVersion::v3);
        EXPECT_EQ(verified.kind, c.verified);
        EXPECT_EQ(hub.requests().size(), requests) << "a check asks no hub";
        if (c.verified == Kind::damaged) {
            EXPECT_EQ(verified.files, std::vector<std::string>{exports::vocabularyFile});
            // It stays damaged: nothing records it as verified.
            EXPECT_EQ(LocalModelCheck::verify(folder(), AsrModelVersion::v3).kind, Kind::damaged);
            // The next download fetches that file alone, in place of the link.
            const size_t files = fileRequests();
            AsrModels::download(folder(), false, AsrModelVersion::v3);
            EXPECT_EQ(fileRequests(), files + 1);
            EXPECT_NE(hub.requests().back().target.find(exports::vocabularyFile), std::string::npos);
            // The new file takes the place of the link instead of being written through it to the
            // target.
            EXPECT_FALSE(fs::is_symlink(vocabulary));
            EXPECT_EQ(dltest::readFile(vocabulary), pinned);
        }
        // Both ways end here: the exact copy has passed its hash, and a damaged file has been
        // replaced by the download.
        EXPECT_EQ(LocalModelCheck::verify(folder(), AsrModelVersion::v3).kind, Kind::complete);
        EXPECT_EQ(LocalModelCheck::inspect(folder(), AsrModelVersion::v3).kind, Kind::complete);
    }
}

TEST_F(LocalModelCheckTest, ARecheckHashesEveryFileAFailedLoadStillTrusts) {
    copyFolder();
    const fs::path vocabulary = folder() / exports::vocabularyFile;
    // The size stays the same, so nothing but a hash can tell this vocabulary from the pinned one.
    dltest::writeFile(vocabulary, withOneDigitChanged(dltest::readFile(vocabulary)));
    {
        // The changed file recorded as verified: what a change that keeps a
        // file's identity (or the disk going bad under it) leaves.
        const tvtest::InstalledExports trusting(folder());
        ASSERT_EQ(LocalModelCheck::verify(folder(), AsrModelVersion::v3).kind, Kind::complete);
    }
    // Puts the fixture's files back as the expected ones, while the record made for the changed
    // vocabulary stays in the folder.
    const tvtest::InstalledExports pinned(exportFixture());
    // Still complete, because verify believes a record that fits the file and does not hash it
    // again. This is the state a recheck has to see through.
    ASSERT_EQ(LocalModelCheck::verify(folder(), AsrModelVersion::v3).kind, Kind::complete);

    const LocalModelState rechecked = LocalModelCheck::recheck(folder(), AsrModelVersion::v3);
    EXPECT_EQ(rechecked.kind, Kind::damaged);
    EXPECT_EQ(rechecked.files, std::vector<std::string>{exports::vocabularyFile});
    // The reason names the hash, which shows that the bytes were read and not just the size
    // compared.
    EXPECT_EQ(rechecked.reason.rfind("vocab.txt: SHA-256 ", 0), 0u) << rechecked.reason;
    // Its record is gone: every later check hashes it and finds the same.
    EXPECT_EQ(LocalModelCheck::inspect(folder(), AsrModelVersion::v3).kind, Kind::unverified);
    EXPECT_EQ(LocalModelCheck::verify(folder(), AsrModelVersion::v3).files, rechecked.files);
    EXPECT_TRUE(fs::exists(vocabulary));
    EXPECT_TRUE(hub.requests().empty());
}

// Runs without the fixture class, so no export files are set up as expected. This folder has
// another layout, judged by presence alone: it is complete at the first inspect, where a copied
// export would be unverified, and it gets no marker.
TEST(LocalModelCheckOtherVersions, CompleteWhenTheRequiredFilesExist) {
    tvtest::ScratchDir scratch;
    const fs::path folder = scratch / "parakeet-tdt-0.6b-v3";
    // The folder does not exist yet; that counts as missing files and is not an error.
    EXPECT_EQ(LocalModelCheck::verify(folder, AsrModelVersion::v3).kind, Kind::missing);
    fs::copy(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), folder, fs::copy_options::recursive);
    EXPECT_EQ(LocalModelCheck::inspect(folder, AsrModelVersion::v3).kind, Kind::complete);
    EXPECT_FALSE(fs::exists(folder / DownloadUtils::kRevisionMarkerName));
}

}  // namespace ombrisonic::local_model_check_tests
