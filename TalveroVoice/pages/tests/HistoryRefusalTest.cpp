// History on a store this computer refuses to write, through the real store
// file: a full disk while the page is open, the store's log locked or given
// to another user (a save then fails), its folder made read-only (the store
// then opens read-only). Each refusal is undone and told with its own cause
// and way out, a full disk's "free some space" only for a full disk, and the
// next start reads what the page showed.

#include "talvero/pages/HistoryModel.h"

#include "FileSizeCap.h"
#include "ImmutableFlag.h"
#include "ModesApply.h"
#include "TranscriptFixtures.h"
#include "WaitForIndex.h"

#include "talvero/ModelContainer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace history_refusal_tests {

namespace pages = talvero::pages;
using tvtest::berlinTime;

enum class Fault { fullDisk, lockedLog, foreignLog, readOnlyFolder };

// The fault in place while it lives; modes apply to this thread as to any user.
class Refusing {
public:
    Refusing(Fault fault, const std::filesystem::path& store) : fault_(fault), store_(store) {
        switch (fault_) {
            case Fault::fullDisk: cap_.emplace(0); break;
            case Fault::lockedLog: done_ = tvtest::setImmutable(log(), true); break;
            case Fault::foreignLog: done_ = ::chown(log().c_str(), 65534, 65534) == 0; break;
            case Fault::readOnlyFolder: ::chmod(store_.parent_path().c_str(), 0500); break;
        }
    }
    ~Refusing() {
        switch (fault_) {
            case Fault::fullDisk: cap_.reset(); break;
            case Fault::lockedLog: tvtest::setImmutable(log(), false); break;
            case Fault::foreignLog:
                if (::chown(log().c_str(), ::getuid(), ::getgid()) != 0) ADD_FAILURE() << "the log is not given back";
                break;
            case Fault::readOnlyFolder: ::chmod(store_.parent_path().c_str(), 0700); break;
        }
    }
    Refusing(const Refusing&) = delete;
    Refusing& operator=(const Refusing&) = delete;
    // False where this computer does not let the test put the fault in place.
    bool done() const { return done_; }

private:
    std::filesystem::path log() const { return store_.string() + "-wal"; }
    Fault fault_;
    std::filesystem::path store_;
    bool done_ = true;
    std::optional<tvtest::FileSizeCap> cap_;
    tvtest::ModesApply modes_;
};

std::vector<std::string> favouritesIn(pages::HistoryModel& model) {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < model.recordCount(); ++i) {
        const auto record = model.recordAt(i);
        if (record->isFavorite.get()) shown.push_back(record->id.get().uuidString());
    }
    return shown;
}

TEST(HistoryRefusal, EachRefusalOfTheStoreIsToldWithItsOwnCauseAndWayOut) {
    struct Case {
        Fault fault;
        const char* name;
        bool whileOpen;      // the fault comes while the page is open (else before the store opens)
        const char* cause;   // in the refusal
        const char* wayOut;  // in the refusal
    };
    const Case cases[] = {
        {Fault::fullDisk, "a full disk", true, "the disk that holds it is full", "free some space on it"},
        {Fault::lockedLog, "the log locked", false, "-wal is locked against every change", "chattr -i"},
        {Fault::foreignLog, "the log another user's", false, "-wal belongs to another user", "sudo chown"},
        {Fault::readOnlyFolder, "the folder read-only", false, "is read-only for you", "chmod u+w"},
    };
    int told = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tvtest::ScratchDir dir;
        const auto file = dir.path() / "Talvero Vurer" / "Vurer.store";
        tvtest::writeSaidDictations(file, 4, berlinTime(3, 9));
        // Another process of this user with the store open keeps its log on disk.
        std::shared_ptr<talvero::ModelContainer> other;
        if (c.fault == Fault::lockedLog || c.fault == Fault::foreignLog) {
            other = talvero::ModelContainer::open(file);
            ASSERT_EQ(other->mainContext().transcriptCount(), 4);
        }
        std::vector<std::string> shown;
        {
            std::optional<Refusing> refusing;
            if (!c.whileOpen) refusing.emplace(c.fault, file);
            if (refusing && !refusing->done()) continue;  // this computer does not let the test
            auto container = talvero::ModelContainer::open(file);
            const auto now = berlinTime(3, 10);
            pages::HistoryModel model(container->mainContext(), {"en_US", "Europe/Berlin", [now] { return now; }},
                                      nullptr);
            ASSERT_TRUE(pagestest::waitUntil([&] { return model.ready(); }));
            ASSERT_EQ(model.recordCount(), 4u);
            if (c.whileOpen) refusing.emplace(c.fault, file);
            const auto record = model.recordAt(1);
            model.selectRecord(record);
            const auto before = favouritesIn(model);
            model.toggleFavorite();
            ASSERT_TRUE(model.refusal()) << "the store took the change";
            const std::string why = *model.refusal();
            EXPECT_NE(why.find(c.cause), std::string::npos) << why;
            EXPECT_NE(why.find(c.wayOut), std::string::npos) << why;
            if (c.fault != Fault::fullDisk) {
                EXPECT_EQ(why.find("space"), std::string::npos) << "told as a full disk: " << why;
                EXPECT_EQ(why.find("full"), std::string::npos) << "told as a full disk: " << why;
            }
            if (c.fault == Fault::lockedLog || c.fault == Fault::foreignLog) {
                EXPECT_EQ(why.find("chmod"), std::string::npos) << "a way out that cannot work: " << why;
            }
            EXPECT_EQ(favouritesIn(model), before) << "undone";
            ++told;
            shown = favouritesIn(model);
        }
        other.reset();
        auto next = talvero::ModelContainer::open(file);
        int favourites = 0;
        for (const auto& record : next->mainContext().transcriptsNewestFirst()) favourites += record->isFavorite.get();
        EXPECT_EQ(favourites, static_cast<int>(shown.size())) << "the next start reads what the page showed";
    }
    std::cout << "[ MEASURE  ] " << told << " of " << std::size(cases) << " refusals put in place and told" << std::endl;
}

}  // namespace history_refusal_tests
