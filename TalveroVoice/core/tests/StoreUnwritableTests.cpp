// A store file that reads but cannot be written at the start (a full disk, a
// read-only file or folder), on the real file: its rows are shown, every
// change is refused with the cause and the way out, a new dictation is not
// taken for saved, "Delete everything" is kept for the next start or said to
// be impossible, and the file is left as it was; the next start that can
// write has everything back.

#include "ImmutableFlag.h"
#include "ModesApply.h"
#include "PostedToMain.h"
#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/Clock.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/StoreError.h"
#include "talvero/TranscriptHistory.h"
#include "talvero/UserDefaults.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

using talvero::IntegrityCheck;
using talvero::ModelContainer;
using talvero::StoreError;

enum class Fault { fullDisk, fullDiskNoRoomForTheAsk, readOnlyFile, readOnlyFolder, immutableFile };

using tvtest::setImmutable;

// Whether this computer lets the test lock a file against every change.
bool canLockFiles(const std::filesystem::path& folder) {
    const auto probe = folder / "lock-probe";
    std::filesystem::create_directories(folder);
    std::ofstream(probe) << "probe";
    const bool can = setImmutable(probe, true) && setImmutable(probe, false);
    std::filesystem::remove(probe);
    return can;
}

// The fault in place while it lives: file sizes capped (root's writes too),
// or modes taken away, which apply to this thread as to any user.
class Unwritable {
public:
    Unwritable(Fault fault, const std::filesystem::path& store) : fault_(fault), store_(store) {
        switch (fault) {
            case Fault::fullDisk:
            case Fault::fullDiskNoRoomForTheAsk: {
                std::signal(SIGXFSZ, SIG_IGN);
                ::getrlimit(RLIMIT_FSIZE, &before_);
                rlimit capped = before_;
                capped.rlim_cur = fault == Fault::fullDisk ? 64 : 0;
                ::setrlimit(RLIMIT_FSIZE, &capped);
                break;
            }
            case Fault::readOnlyFile: ::chmod(store.c_str(), 0400); break;
            case Fault::readOnlyFolder: ::chmod(store.parent_path().c_str(), 0500); break;
            case Fault::immutableFile: setImmutable(store, true); break;
        }
    }
    ~Unwritable() {
        switch (fault_) {
            case Fault::fullDisk:
            case Fault::fullDiskNoRoomForTheAsk: ::setrlimit(RLIMIT_FSIZE, &before_); break;
            case Fault::readOnlyFile: ::chmod(store_.c_str(), 0600); break;
            case Fault::readOnlyFolder: ::chmod(store_.parent_path().c_str(), 0700); break;
            case Fault::immutableFile: setImmutable(store_, false); break;
        }
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

private:
    Fault fault_;
    std::filesystem::path store_;
    rlimit before_{};
    tvtest::ModesApply modes_;
};

class StoreUnwritableTest : public ::testing::Test {
protected:
    std::filesystem::path storeFile() const { return scratch_ / "Talvero Vurer" / "Vurer.store"; }
    tvtest::ScratchDir scratch_;
};

TEST_F(StoreUnwritableTest, AStoreThatCannotBeWrittenIsShownAndRefusesEveryChangeSayingWhy) {
    struct Case {
        Fault fault;
        const char* cause;  // in the message and each refusal
        bool askKept;       // "Delete everything" kept beside the file for the next start
    };
    const Case cases[] = {
        {Fault::fullDisk, "the disk that holds it is full", true},
        {Fault::fullDiskNoRoomForTheAsk, "the disk that holds it is full", false},
        {Fault::readOnlyFile, "is read-only for you", true},
        {Fault::readOnlyFolder, "its folder", false},
        // Not even its owner may change it: making it writable would not help.
        {Fault::immutableFile, "is locked against every change", true},
    };
    constexpr int kRows = 40;
    const bool lockable = canLockFiles(storeFile().parent_path());
    for (const Case& c : cases) {
        if (c.fault == Fault::immutableFile && !lockable) continue;
        for (const IntegrityCheck check : {IntegrityCheck::beforeOpening, IntegrityCheck::whileReading}) {
            SCOPED_TRACE("fault " + std::to_string(static_cast<int>(c.fault)) + " check " +
                         std::to_string(static_cast<int>(check)));
            std::error_code ignored;
            std::filesystem::remove_all(storeFile().parent_path(), ignored);
            {
                auto container = ModelContainer::open(storeFile());
                for (int i = 0; i < kRows; ++i) {
                    container->mainContext().insert(
                        storetest::record("row " + std::to_string(i), storetest::at(i + 1)));
                }
                container->mainContext().save();
            }
            const std::string bytes = storetest::fileBytes(storeFile());
            std::optional<StoreError> deletion;
            {
                Unwritable fault(c.fault, storeFile());
                auto container = ModelContainer::open(storeFile(), check);
                auto& context = container->mainContext();
                // Shown as they are, also to a page's snapshot.
                EXPECT_EQ(context.transcriptsNewestFirst().size(), static_cast<std::size_t>(kRows));
                EXPECT_EQ(context.transcriptCount(), kRows);
                ASSERT_FALSE(container->isPersistent());
                const std::string message = container->unsavedHistoryMessage().value_or("");
                EXPECT_NE(message.find("can be read but not changed"), std::string::npos) << message;
                EXPECT_NE(message.find(c.cause), std::string::npos) << message;
                // Each write tries the file again: the way out needs no restart.
                EXPECT_EQ(message.find("open it again"), std::string::npos) << message;
                if (c.fault == Fault::immutableFile) {
                    EXPECT_EQ(message.find("chmod"), std::string::npos) << message;
                    EXPECT_NE(message.find("chattr -i"), std::string::npos) << message;
                }
                int listed = 0;
                context.snapshot()->forEachTranscript([&](const auto&) { ++listed; });
                EXPECT_EQ(listed, kRows);
                EXPECT_EQ(context.transcriptsNewestFirst().size(), static_cast<std::size_t>(kRows));

                // An edit is refused, saying why and the way out.
                auto edited = context.newestTranscripts(1).front();
                edited->text = "changed";
                try {
                    context.save();
                    ADD_FAILURE() << "a save went through";
                } catch (const StoreError& error) {
                    EXPECT_EQ(error.code(), StoreError::Code::readOnly);
                    EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << error.what();
                }
                // A dictation is not taken for saved, nor shown as if it were.
                storetest::WritingHistory writing(context);
                EXPECT_FALSE(writing.history.saveTranscriptRecord("new words", "New words.", {},
                                                          talvero::TranscriptSource::dictation, 2));
                EXPECT_EQ(context.transcriptCount(), kRows);
                for (const auto& record : context.transcriptsNewestFirst()) EXPECT_NE(record->text.get(), "New words.");

                tvtest::PostedToMain main;
                context.deleteAllTranscripts(main.poster(),
                                             [&](std::optional<StoreError> failure) { deletion = failure; });
                ASSERT_TRUE(main.runNext());
                ASSERT_TRUE(deletion);
                EXPECT_EQ(deletion->code(), c.askKept ? StoreError::Code::readOnly : StoreError::Code::notAsked)
                    << deletion->what();
                EXPECT_NE(std::string(deletion->what()).find(c.cause), std::string::npos) << deletion->what();
                EXPECT_EQ(context.transcriptsNewestFirst().size(), static_cast<std::size_t>(kRows));
            }
            // Left exactly as it was.
            EXPECT_EQ(storetest::fileBytes(storeFile()), bytes);
            auto next = ModelContainer::open(storeFile());
            ASSERT_TRUE(next->isPersistent()) << next->unsavedHistoryMessage().value_or("");
            EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"),
                      c.askKept ? 0 : kRows);
            const std::string changed = "SELECT count(*) FROM TranscriptRecord WHERE text = 'changed'";
            EXPECT_EQ(storetest::queryInteger(storeFile(), changed), 0);
        }
    }
}

// A "Delete everything" carried over to a start that cannot write the file
// is told in the user's words, with the cause found by trying and its way
// out; what SQLite said goes to the log only.
TEST_F(StoreUnwritableTest, ADeletionCarriedOverToAStartThatCannotWriteSaysWhyInTheUsersWords) {
    struct Case {
        Fault fault;
        const char* cause;
        const char* wayOut;
    };
    const Case cases[] = {
        {Fault::fullDisk, "the disk that holds it is full", "free some space on it"},
        {Fault::readOnlyFile, "is read-only for you", "chmod u+w"},
        {Fault::immutableFile, "is locked against every change", "chattr -i"},
    };
    const bool lockable = canLockFiles(storeFile().parent_path());
    for (const Case& c : cases) {
        if (c.fault == Fault::immutableFile && !lockable) continue;
        SCOPED_TRACE("fault " + std::to_string(static_cast<int>(c.fault)));
        std::error_code ignored;
        std::filesystem::remove_all(storeFile().parent_path(), ignored);
        {
            auto container = ModelContainer::open(storeFile());
            for (int i = 0; i < 20; ++i) {
                container->mainContext().insert(storetest::record("row " + std::to_string(i), storetest::at(i + 1)));
            }
            container->mainContext().save();
        }
        std::ofstream(storeFile().string() + "-erasure") << "20\n";
        // Twice: the ask stays for the start after.
        for (int start = 0; start < 2; ++start) {
            std::optional<std::string> notice;
            {
                Unwritable fault(c.fault, storeFile());
                auto container = ModelContainer::open(storeFile(), IntegrityCheck::whileReading);
                container->settleIntegrityCheck();
                notice = container->interruptedDeletionNotice();
            }
            ASSERT_TRUE(notice.has_value());
            EXPECT_NE(notice->find("could not be deleted yet"), std::string::npos) << *notice;
            EXPECT_NE(notice->find(c.cause), std::string::npos) << *notice;
            EXPECT_NE(notice->find(c.wayOut), std::string::npos) << *notice;
            EXPECT_NE(notice->find("Talvero Vurer tries again when it starts next"), std::string::npos) << *notice;
            std::string lowered = *notice;
            std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                           [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
            for (const char* library : {"sqlite", "database", "i/o error", "attempt to"}) {
                EXPECT_EQ(lowered.find(library), std::string::npos) << "SQLite's words told: " << *notice;
            }
        }
        // The start that can write carries it out.
        auto next = ModelContainer::open(storeFile());
        EXPECT_EQ(next->mainContext().transcriptCount(), 0);
    }
}

}  // namespace
