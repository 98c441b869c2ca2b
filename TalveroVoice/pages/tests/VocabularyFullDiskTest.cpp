// The vocabulary page on a disk that fills while it is open, through the
// real store file: every add, switch, removal or edit the store could not
// take is undone and told (what was not done, the cause and the way out), so
// what the page shows is what the next start reads.
//
// TV_VOCABULARY_FULL_DISK_SEED sets the first seed, TV_VOCABULARY_FULL_DISK_ORDERS
// the number of orders.

#include "talvero/pages/VocabularyModel.h"

#include "FileSizeCap.h"
#include "SeededOrders.h"
#include "TestSupport.h"

#include "talvero/ModelContainer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>

namespace vocabulary_full_disk_tests {

namespace pages = talvero::pages;
using tvtest::FileSizeCap;

using Shown = std::map<std::string, std::tuple<std::string, std::string, bool>>;  // id: term, replacement, on

// Copies the values out of the entries, so a result stays as it was when the entries change later.
// Keyed by id, it compares content and not the order of the list.
Shown shownBy(const pages::VocabularyModel& model) {
    Shown shown;
    for (const auto& entry : model.entries()) {
        shown[entry->id.get().uuidString()] = {entry->term.get(), entry->replacement.get(), entry->isEnabled.get()};
    }
    return shown;
}

// Opens the file in a container of its own, so it reports what reached the disk and not what
// another container holds in memory.
Shown storedIn(const std::filesystem::path& file) {
    Shown stored;
    auto container = talvero::ModelContainer::open(file);
    for (const auto& entry : container->mainContext().vocabularyEntries()) {
        stored[entry->id.get().uuidString()] = {entry->term.get(), entry->replacement.get(), entry->isEnabled.get()};
    }
    return stored;
}

// Each order opens the store three times: to fill it with a few entries, to change it at random
// before and after the disk fills, and to read back what was kept. A refused step must leave the
// page as it was before that step.
TEST(VocabularyFullDisk, WhatCouldNotBeStoredIsUndoneAndTold) {
    const tvtest::SeededOrders orders("TV_VOCABULARY_FULL_DISK", 6);
    int told = 0;
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_VOCABULARY_FULL_DISK_SEED=" + std::to_string(seed) + " TV_VOCABULARY_FULL_DISK_ORDERS=1");
        // One generator per order supplies the random choices below, so the seed repeats the whole
        // run; an added or moved draw changes what a given seed does.
        std::mt19937_64 draw(seed);
        tvtest::ScratchDir dir;
        const auto file = dir.path() / "Vurer.store";
        int made = 0;
        // Reads made by reference, so each entry gets its own minute: after 3 entries in the first
        // block, at +0, +60 and +120 seconds, the first step of the second block runs at +180.
        const auto now = [&] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000 + 60 * made));
        };
        {
            auto container = talvero::ModelContainer::open(file);
            pages::VocabularyModel model(container->mainContext(), "en_US", now);
            const int entries = 2 + static_cast<int>(draw() % 5);
            for (int i = 0; i < entries; ++i, ++made) {
                model.newTerm = "Term" + std::to_string(i);
                model.newReplacement = draw() % 2 ? "Spelling" + std::to_string(i) : "";
                ASSERT_TRUE(model.addEntry());
            }
        }
        Shown shown;
        {
            auto container = talvero::ModelContainer::open(file);
            pages::VocabularyModel model(container->mainContext(), "en_US", now);
            const int steps = 3 + static_cast<int>(draw() % 8);
            // Between 0 and steps - 1, so at least the last step meets a full disk.
            const int fillsAt = static_cast<int>(draw() % steps);
            std::optional<FileSizeCap> full;
            for (int step = 0; step < steps; ++step, ++made) {
                if (step == fillsAt) full.emplace(0);
                const Shown before = shownBy(model);
                // Adding is the one action that needs no entry, so it is taken when the list is
                // empty.
                const int action = model.entries().empty() ? 0 : static_cast<int>(draw() % 4);
                SCOPED_TRACE("step " + std::to_string(step) + " action " + std::to_string(action));
                std::optional<std::string> why;
                const char* notDone = "";
                if (action == 0) {
                    // The step number and the x keep terms apart, as in Added4x87, so an add is
                    // not turned down as a duplicate.
                    const std::string term = "Added" + std::to_string(step) + "x" + std::to_string(draw() % 1000);
                    model.newTerm = term;
                    model.newReplacement = draw() % 2 ? "Fixed" + std::to_string(step) : "";
                    const bool added = model.addEntry();
                    why = model.refusal();
                    notDone = "was not added";
                    EXPECT_EQ(added, !why.has_value());
                    if (why) {
                        EXPECT_EQ(model.newTerm, term) << "kept in the field to add again";
                        EXPECT_EQ(model.addNotice(), why) << "said under the form";
                    }
                } else {
                    // A copy of the pointer, so the entry stays reachable after its removal from
                    // the list.
                    const auto entry = model.entries()[draw() % model.entries().size()];
                    if (action == 1) {
                        model.setEnabled(entry, !entry->isEnabled.get());
                        why = model.refusal();
                        // Read after the attempt: a refused switch has been put back, so an entry
                        // that is on is one that could not be turned off.
                        notDone = entry->isEnabled.get() ? "was not turned off" : "was not turned on";
                    } else if (action == 2) {
                        model.remove(entry);
                        why = model.refusal();
                        notDone = "was not removed";
                    } else {
                        pages::VocabularyEditorModel editor(container->mainContext(), entry);
                        editor.load();
                        editor.term = "Edited" + std::to_string(step) + "x" + std::to_string(draw() % 1000);
                        editor.replacement = draw() % 2 ? "Better" + std::to_string(step) : "";
                        const bool saved = editor.save();
                        why = editor.refusal();
                        notDone = "was not changed";
                        EXPECT_EQ(saved, !why.has_value()) << "the sheet stays open when refused";
                        // The editor saves through the context and not through model, so the list
                        // is read again before it is compared.
                        model.reload();
                    }
                }
                if (why) {
                    ++told;
                    EXPECT_NE(why->find(notDone), std::string::npos) << *why;
                    EXPECT_NE(why->find("could not be written"), std::string::npos) << *why;
                    EXPECT_NE(why->find("is full; free some space"), std::string::npos) << *why;
                    EXPECT_EQ(why->find("database"), std::string::npos) << "SQLite's words: " << *why;
                    EXPECT_EQ(shownBy(model), before) << "undone";
                } else {
                    // Each action changes something, so a step that reports no refusal must have
                    // run before the cap was set.
                    EXPECT_FALSE(full.has_value()) << "taken for saved on a full disk";
                }
            }
            shown = shownBy(model);
            // Quit with the disk still full: nothing is written on the way out.
        }
        EXPECT_EQ(storedIn(file), shown) << "the next start reads what the page showed";
    }
    // Makes sure refusals really took place, as the checks on their wording are skipped when none
    // comes. A run of fewer than 6 orders, such as a replay of one seed, goes without it.
    if (orders.count >= 6) EXPECT_GT(told, 0) << "no save failed: the disk never filled";
}

}  // namespace vocabulary_full_disk_tests
