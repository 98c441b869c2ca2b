// "Delete everything" confirmed on Settings while this computer refuses to
// remove some kept recordings (the retry folder read-only for the user, a
// recording marked immutable): one answer per action. The window the user
// acted in says it (an alert naming the way out), and no notification says it
// again; a window with no alert to show leaves it to one notification.
//
// TV_DELETION_ANSWER_SEED sets the first seed, TV_DELETION_ANSWER_ORDERS the
// number of orders.
#include "talvero/ui/SettingsPage.h"

#include "PageWorld.h"

#include "AudioTestSignals.h"
#include "ImmutableFlag.h"
#include "RefusedRemovals.h"
#include "SeededOrders.h"

#include "talvero/RecordingFiles.h"
#include "talvero/Uuid.h"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using tvtest::Refusal;
using Refused = tvtest::RefusedRemovals;

TEST(SettingsDeletionAnswerTest, ARefusedRecordingIsToldOnceWhereTheUserActed) {
    const tvtest::SeededOrders orders("TV_DELETION_ANSWER", 4);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937_64 draw(seed);
        tvtest::PageWorld world;
        const fs::path pending = world.scratch.path() / "Pending";
        fs::create_directories(pending);
        std::vector<fs::path> kept;
        const int count = 1 + static_cast<int>(draw() % 3);
        for (int i = 0; i < count; ++i) {
            kept.push_back(pending / ((draw() % 2 == 0 ? "retry-note-" : "retry-") +
                                      talvero::Uuid::random().uuidString() + ".wav"));
            audiotest::writeWav(kept.back(), 16000, {audiotest::sine(440, 16000, 16000)});
        }
        auto refusal = draw() % 2 == 0 ? Refusal::readOnlyFolder : Refusal::immutableFiles;
        // A computer that does not let the test lock files refuses by the folder's mode instead.
        if (refusal == Refusal::immutableFiles &&
            !(tvtest::setImmutable(kept.front(), true) && tvtest::setImmutable(kept.front(), false))) {
            refusal = Refusal::readOnlyFolder;
        }
        const bool windowAlerts = draw() % 4 != 0;
        SCOPED_TRACE("TV_DELETION_ANSWER_SEED=" + std::to_string(seed) + " TV_DELETION_ANSWER_ORDERS=1: " +
                     std::to_string(count) + " kept, " +
                     (refusal == Refusal::readOnlyFolder ? "the retry folder read-only" : "one immutable") +
                     (windowAlerts ? "" : ", no alert in the window"));

        std::vector<QString> alerts;
        auto services = talvero::ui::settingsPageServices(world.pageServices());
        services.alert = nullptr;
        if (windowAlerts) {
            services.alert = [&](QWidget*, const QString& title, const QString& message) {
                alerts.push_back(title + " / " + message);
            };
        }
        talvero::ui::SettingsPage page(services);
        {
            const Refused refused(refusal, pending,
                                  refusal == Refusal::immutableFiles ? std::vector<fs::path>{kept.front()}
                                                                    : std::vector<fs::path>{});
            page.confirmDeleteHistory();
            ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !page.model().deletingTranscripts(); }));
        }
        ASSERT_TRUE(fs::exists(kept.front())) << "the refusal did not hold";

        int notified = 0;
        for (const auto& posted : world.notifications->posted) notified += posted.title == "Recordings not deleted";
        if (windowAlerts) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_TRUE(alerts.front().startsWith("Recordings not deleted / ")) << alerts.front().toStdString();
            EXPECT_TRUE(alerts.front().contains("still on this computer")) << alerts.front().toStdString();
            EXPECT_TRUE(alerts.front().contains(refusal == Refusal::readOnlyFolder ? "chmod u+w" : "chattr -i"))
                << alerts.front().toStdString();
            EXPECT_EQ(notified, 0) << "told again by a notification";
        } else {
            EXPECT_EQ(notified, 1) << "not told anywhere";
        }
        EXPECT_NE(world.env->deletionNotice.get().find("still on this computer"), std::string::npos);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
