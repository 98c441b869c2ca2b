// History on a disk that fills while the page is open: every edit,
// favourite or delete the store could not take is undone and told, so what
// the page shows is what the next start reads.

#include "talvero/pages/HistoryModel.h"

#include "FileSizeCap.h"
#include "SeededOrders.h"
#include "TranscriptFixtures.h"
#include "WaitForIndex.h"

#include "talvero/ModelContainer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace pages = talvero::pages;
using tvtest::berlinTime;

namespace {

using tvtest::FileSizeCap;

using Shown = std::map<std::string, std::pair<std::string, bool>>;  // id: text, favourite

// Keyed by id, so two of these compare equal whatever order the records come in.
Shown shownBy(const pages::HistoryModel& model) {
    Shown shown;
    for (std::size_t i = 0; i < model.recordCount(); ++i) {
        const auto record = model.recordAt(i);
        shown[record->id.get().uuidString()] = {record->text.get(), record->isFavorite.get()};
    }
    return shown;
}

// Opens the file anew, so it sees only what reached the disk and nothing the page's container
// still held in memory.
Shown storedIn(const std::filesystem::path& file) {
    Shown stored;
    auto container = talvero::ModelContainer::open(file);
    for (const auto& record : container->mainContext().transcriptsNewestFirst()) {
        stored[record->id.get().uuidString()] = {record->text.get(), record->isFavorite.get()};
    }
    return stored;
}

}  // namespace

// Each seed plays one random run of edits, restores, favourites and deletions, with the disk
// filling at some step. Every choice is drawn from that seed, so the seed in the trace repeats the
// run; a draw added or moved changes all those after it.
TEST(HistoryFullDisk, WhatCouldNotBeStoredIsUndoneAndTold) {
    const tvtest::SeededOrders orders("TV_HISTORY_FULL_DISK", 6);
    int told = 0;
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_HISTORY_FULL_DISK_SEED=" + std::to_string(seed));
        std::mt19937_64 draw(seed);
        tvtest::ScratchDir dir;
        const auto file = dir.path() / "Vurer.store";
        // Between 3 and 8 dictations: a draw whose remainder is 5 gives 3 + 5 = 8.
        tvtest::writeSaidDictations(file, 3 + static_cast<int>(draw() % 6), berlinTime(3, 9));
        Shown shown;
        {
            auto container = talvero::ModelContainer::open(file);
            const auto now = berlinTime(3, 10);
            pages::HistoryModel model(container->mainContext(), {"en_US", "Europe/Berlin", [now] { return now; }},
                                      nullptr);
            ASSERT_TRUE(pagestest::waitUntil([&] { return model.ready(); }));
            const int steps = 3 + static_cast<int>(draw() % 8);
            // Always one of the steps: with 5 steps it is 0 to 4. At 0 no step has room to write.
            const int fillsAt = static_cast<int>(draw() % steps);
            std::optional<FileSizeCap> full;
            // Deletions can empty the page, and the remainder by recordCount() below needs at
            // least one record.
            for (int step = 0; step < steps && model.recordCount() > 0; ++step) {
                // Held outside the loop, so the cap stays for all later steps too.
                if (step == fillsAt) full.emplace(0);
                const auto record = model.recordAt(draw() % model.recordCount());
                model.selectRecord(record);
                // Taken right before the action, so a refused step is compared with the page as it
                // was, earlier accepted changes included.
                const Shown before = shownBy(model);
                const int action = static_cast<int>(draw() % 4);
                SCOPED_TRACE("step " + std::to_string(step) + " action " + std::to_string(action));
                switch (action) {
                    case 0:
                        model.setDraft("edited " + std::to_string(draw() % 1000));
                        model.saveDraft();
                        break;
                    case 1: model.restoreOriginal(); break;
                    case 2: model.toggleFavorite(); break;
                    default: model.deleteRecord(record); break;
                }
                // A step without a refusal is not checked here. If it was lost in silence, the
                // comparison with the file at the end shows it.
                if (const auto& why = model.refusal()) {
                    ++told;
                    EXPECT_NE(why->find("could not be written"), std::string::npos) << *why;
                    EXPECT_NE(why->find("is full; free some space"), std::string::npos) << *why;
                    EXPECT_EQ(shownBy(model), before) << "undone";
                    EXPECT_EQ(model.selected(), record) << "still shown";
                }
            }
            // Copied before the block closes, as the model and its container are gone when the
            // file is read again.
            shown = shownBy(model);
            // Quit with the disk still full: nothing is written on the way out.
        }
        EXPECT_EQ(storedIn(file), shown) << "the next start reads what the page showed";
    }
    // A run of only a few seeds, such as one being repeated, may meet no refusal, so this is asked
    // only of six or more. It keeps the test from passing without a single failed save.
    if (orders.count >= 6) EXPECT_GT(told, 0) << "no save failed: the disk never filled";
}
