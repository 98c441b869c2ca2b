/*
 * Drives the real History, Insights and Home pages without a user and reads back what their
 * widgets say. Two fixtures carry the tests: one gives a page its services over a scratch
 * transcript store and keeps what the page asked for, the other adds an application environment
 * whose state, permissions and model store the tests set by hand. A test changes the store or an
 * observable, lets the event loop turn, then compares labels, banners and row counts. Work
 * answered by another thread is awaited through PageWorld::waitFor, since a fixed number of turns
 * would not be enough for it. The last tests put the pages in a real main window and follow when
 * they are built and kept.
 */
#include "talvero/AppEnvironment.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/MainTask.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/RecordingFiles.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/HistoryPage.h"
#include "talvero/ui/HomePage.h"
#include "talvero/ui/InsightsPage.h"
#include "talvero/ui/KeyComboBadge.h"
#include "talvero/ui/MainWindow.h"
#include "talvero/pages/HistoryModel.h"
#include "talvero/pages/RootModel.h"
#include "talvero/NotificationCenter.h"
#include "talvero/ui/RecordButton.h"
#include "talvero/pages/HomeMetrics.h"
#include "talvero/pages/HomeTexts.h"
#include "talvero/pages/CalendarHelper.h"
#include "talvero/ui/ShortcutAccessBanner.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"
#include "talvero/uikit/WaveformView.h"

#include "DesktopBindingBackend.h"
#include "FitCheck.h"
#include "HomePageParts.h"
#include "LinkPeers.h"
#include "ModesApply.h"
#include "PageWorld.h"
#include "ScreenTexts.h"
#include "TranscriptFixtures.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/stat.h>

namespace ui = talvero::ui;
using talvero::RecordingState;
using tvtest::berlinTime;

namespace {

// The present is pinned to day 3 at 10:00 in Berlin, which the texts below show to be Tuesday,
// March 31, 2026. "Today", the ranges and the default file name therefore come out the same on
// whatever day the tests run. The time is captured by value, so the clock function stays valid
// after this returns.
talvero::pages::DateEnvironment pagesDates() {
    const auto now = berlinTime(3, 10);
    return {"en_US", "Europe/Berlin", [now] { return now; }};
}

// Handling one event may post another, such as a layout request after a text change, so one turn
// may not bring a page to rest. This waits for no other thread: a test that needs an index or a
// total made there uses waitFor first.
void settlePages() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace

// Fixture for the pages that need no application environment. What a page asks of its surroundings
// ends in the vectors below, and what the surroundings answer is read from savePath and
// confirmDelete. A page made in a test body is gone before these members are, which the pointers
// and lambdas in services() rely on.
class PagesTest : public ::testing::Test {
protected:
    // Each call makes a new set of services, but all of them write to the same vectors of this
    // fixture. The lambdas capture `this` and read savePath and confirmDelete when called, so a
    // test can change the answers after its page is built.
    ui::PageServices services() {
        ui::PageServices made;
        made.context = &store.context();
        made.dates = pagesDates();
        made.select = [this](talvero::AppSection section) { selected.push_back(section); };
        // An empty savePath is the dialog cancelled. The proposed name is kept first, so a test
        // can read it even when nothing is saved.
        made.chooseSaveFile = [this](QWidget*, const QString& name) -> std::optional<std::filesystem::path> {
            proposedNames.push_back(name);
            return savePath;
        };
        made.alert = [this](QWidget*, const QString& title, const QString& message) {
            alerts.push_back(title);
            alertMessages.push_back(message);
        };
        // One answer serves every question whatever its text: deleting a transcript and replacing
        // an existing export file both read confirmDelete.
        made.confirm = [this](QWidget*, const QString&, const QString&, const QString&) { return confirmDelete; };
        made.copyToClipboard = [this](const QString& text) { copied.push_back(text); };
        return made;
    }

    // Declared first, so it is destroyed last among these members. The members of a derived
    // fixture go earlier still, so an environment with its settings file in this folder ends while
    // the folder exists.
    tvtest::ScratchDir dir;
    tvtest::TranscriptFixtureStore store;
    std::vector<talvero::AppSection> selected;
    std::vector<QString> proposedNames, alerts, alertMessages, copied;
    std::optional<std::filesystem::path> savePath;
    bool confirmDelete = true;
};

// Starts from an empty store and adds records under a living page, so it covers both the empty
// card and the page's own updates. The waiting is done once, for the index; later changes to the
// store are expected to show at once.
TEST_F(PagesTest, HistoryEmptyStoreThenLiveRecords) {
    ui::HistoryPage page(services());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page.model().ready(); }));
    const auto& parts = page.parts();
    EXPECT_EQ(parts.countPill->text(), "0 SAVED");
    EXPECT_TRUE(parts.exportButton->isHidden());
    EXPECT_FALSE(parts.emptyCard->isHidden());
    EXPECT_TRUE(parts.body->isHidden());

    // Neither the event loop nor a refresh runs between this and the expectations: the page has to
    // follow the store's change within the call itself.
    store.addStandardSet();
    EXPECT_EQ(parts.countPill->text(), "9 SAVED");
    EXPECT_TRUE(parts.emptyCard->isHidden());
    EXPECT_EQ(parts.list->model()->rowCount(), 9);
    EXPECT_EQ(parts.editor->toPlainText(), "Ship the build today");
    // The character before AM is U+202F, a narrow no-break space, as newer en_US locale data
    // writes times. An ordinary space here would not compare equal.
    EXPECT_EQ(parts.title->text(), "Tuesday, March 31 at 9:30\u202FAM");

    // The arrangement depends on the width the page really gets, so it is shown and settled before
    // each look: stacked at 700, list and panel side by side at 1240.
    page.resize(700, 900);
    page.show();
    settlePages();
    EXPECT_FALSE(parts.sideBySide);
    page.resize(1240, 900);
    settlePages();
    EXPECT_TRUE(parts.sideBySide);

    // A search narrows the list and what can be exported, not what is saved: the rows fall to 0
    // and the export button goes, while the pill still counts all 9.
    page.model().setSearch("zzz");
    EXPECT_EQ(parts.list->model()->rowCount(), 0);
    EXPECT_TRUE(parts.exportButton->isHidden());
    EXPECT_FALSE(parts.noMatchCard->isHidden());
    EXPECT_EQ(parts.countPill->text(), "9 SAVED");
}

// Opened on a store whose index is still being made, the page shows the
// newest rows at once; a search typed then shows no rows and no "No match",
// only "Searching…", and the panel keeps its transcript, until a scan of
// the store or the index answers, with the same rows as the reference filter.
TEST_F(PagesTest, HistorySearchTypedBeforeTheIndexIsReadyWaitsForIt) {
    // Record 0 is the newest and each next one is a minute older. The word is in the records whose
    // number ends in 3, so 3, 13, 23 up to 83 match: nine of the ninety.
    for (int i = 0; i < 90; ++i) {
        store.add({"Record " + std::to_string(i) + (i % 10 == 3 ? " at the café" : ""), "",
                   berlinTime(3, 9) - std::chrono::minutes(i)});
    }
    store.context().save();
    ui::HistoryPage page(services());
    page.resize(1240, 900);
    page.show();
    const auto& parts = page.parts();
    // The event loop has not been turned since the page was made, and must not be before the
    // search is typed. A turn could deliver the finished index, and the state this test is about
    // would be gone.
    ASSERT_FALSE(page.model().ready());
    EXPECT_EQ(parts.countPill->text(), "90 SAVED");
    EXPECT_GT(parts.list->model()->rowCount(), 8);
    EXPECT_EQ(parts.editor->toPlainText(), "Record 0");
    EXPECT_TRUE(parts.searching->isHidden());

    // Typed key by key; "é" has no key of its own here, so its text comes with the event.
    for (const QChar c : QString::fromUtf8("café")) {
        // sendKeyEvent delivers the press and release directly to the field, so the whole word is
        // typed without giving the index a chance to arrive in between.
        QTest::sendKeyEvent(QTest::Click, parts.search, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    EXPECT_EQ(parts.list->model()->rowCount(), 0);
    EXPECT_FALSE(parts.searching->isHidden());
    EXPECT_TRUE(parts.noMatchCard->isHidden());
    EXPECT_FALSE(parts.detailCard->isHidden());
    EXPECT_EQ(parts.editor->toPlainText(), "Record 0");

    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page.model().ready(); }));
    EXPECT_TRUE(parts.searching->isHidden());
    ASSERT_EQ(parts.list->model()->rowCount(), 9);
    EXPECT_EQ(parts.editor->toPlainText(), "Record 3 at the café");
    // Row 8 is the last of the nine matches. Newest first, they run from Record 3 in row 0 to
    // Record 83 in row 8, so this also tells that the order survived the search.
    EXPECT_EQ(parts.list->model()->data(parts.list->model()->index(8, 0)).toString(), "Record 83 at the café");
}

// A view may ask the model for an index from before a search shrank the list. The model has to
// answer with an invalid index for such a place, not with one that leads to a row no longer there.
TEST_F(PagesTest, HistoryRowsAnswerIndexesOnlyForTheirRows) {
    store.addStandardSet();
    ui::HistoryPage page(services());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page.model().ready(); }));
    const QAbstractItemModel* rows = page.parts().list->model();
    for (const auto& [search, count] : std::vector<std::pair<std::string, int>>{{"", 9}, {"café", 1}, {"zzz", 0}}) {
        page.model().setSearch(search);
        ASSERT_EQ(rows->rowCount(), count) << search;
        for (int row = 0; row < count; ++row) EXPECT_EQ(rows->index(row, 0).row(), row) << search;
        // After each search the panel shows the first row of the new list. With no matches there
        // is no row 0 to compare, so that case is left out.
        if (count > 0) EXPECT_EQ(rows->data(rows->index(0, 0)).toString(), page.parts().editor->toPlainText());
        // {count, 0} is the first row past the end and {9, 0} one that existed before the search.
        // For the empty search both are row 9; for one match they are rows 1 and 9. The last two
        // leave the single column on either side.
        const std::vector<std::pair<int, int>> outside{{-1, 0}, {count, 0}, {9, 0}, {0, 1}, {0, -1}};
        for (const auto& [row, column] : outside) {
            EXPECT_FALSE(rows->index(row, column).isValid()) << search << ": " << row << ", " << column;
        }
        // With no matches the inner index is itself invalid and so stands for the root. The
        // question is then for row 0 of an empty list, and the answer is invalid as well.
        EXPECT_FALSE(rows->index(0, 0, rows->index(0, 0)).isValid());  // a list: rows have no children
    }
}

TEST_F(PagesTest, HistoryWordCountAndItsLabelStandApart) {
    store.addStandardSet();
    ui::HistoryPage page(services());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page.model().ready(); }));
    page.resize(1240, 900);
    page.show();
    settlePages();
    const QWidget* count = page.parts().wordCount;
    const auto labels = count->parentWidget()->findChildren<talvero::uikit::TextLabel*>();
    const auto words = std::find_if(labels.begin(), labels.end(), [](auto* l) { return l->text() == "words"; });
    // QRect::right() is x + width - 1, so labels that touch differ by 1 here and a spacing of 6
    // gives 7. Zero spacing therefore falls well short of the limit.
    ASSERT_NE(words, labels.end());
    // The header's nested row would inherit the card's zero spacing: "19words".
    EXPECT_GE((*words)->x() - count->geometry().right(), 6);
}

// Every count the pages show is grouped as the locale writes it (en_US here),
// and the most productive time of the night shows the moon.
TEST_F(PagesTest, CountsAreGroupedAsTheLocaleWritesThem) {
    // Each word is followed by a space, the last one too, so the count has to be 1,234 words and
    // not one more for the empty piece at the end.
    std::string thousand;
    for (int i = 0; i < 1234; ++i) thousand += "word ";
    // One record at 2:00 holds all the words, so the night is the only time of day with anything
    // in it, and its application accounts for the same 1,234 words.
    store.addAll({{thousand, thousand, berlinTime(3, 2), 1.0, "en", "dictation", "Slack"}});

    ui::HistoryPage history(services());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return history.model().ready(); }));
    history.resize(1240, 900);
    history.show();
    settlePages();
    EXPECT_EQ(history.parts().wordCount->text(), "1,234");

    ui::InsightsPage insights(services());
    // The totals are made on another thread and the tiles hold a dash until then, so they are read
    // after the pending state has ended.
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !insights.showsPendingState(); }));
    EXPECT_EQ(insights.tileValues()[0], "1,234");
    EXPECT_EQ(insights.tileValues()[4], "1,234");
    QStringList symbols;
    for (auto* symbol : insights.findChildren<talvero::uikit::SymbolView*>()) symbols << symbol->symbol();
    EXPECT_TRUE(symbols.contains("moon")) << symbols.join(" ").toStdString();
    EXPECT_FALSE(symbols.contains("sun.max")) << symbols.join(" ").toStdString();
    QStringList captions;
    for (auto* label : insights.findChildren<talvero::uikit::TextLabel*>()) captions << label->text();
    EXPECT_TRUE(captions.contains("1,234")) << captions.join(" | ").toStdString();  // Slack's words
}

TEST_F(PagesTest, HistoryExportWritesTheStoredTexts) {
    store.addAll({{"Hello there.", "hello there", berlinTime(3, 9), 1.0}});
    ui::HistoryPage page(services());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page.model().ready(); }));
    // The draft differs from the stored text and is not saved. The file is expected to hold "Hello
    // there.", so the export reads the record and not the editor.
    page.model().setDraft("unsaved edit");

    page.exportShown();  // cancelled: nothing written
    ASSERT_EQ(proposedNames.size(), 1u);
    // The date has hyphens where en_US writes slashes, because a slash would separate folders in a
    // file name.
    EXPECT_EQ(proposedNames[0], "Talvero Vurer 3-31-2026.txt");

    savePath = dir / "out.txt";
    page.exportShown();
    // Opened as binary so the comparison is of the bytes as written, line ends and the narrow
    // space included.
    std::ifstream in(*savePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The layout of an exported record: its date, an empty line, the text, an empty line, the
    // heading and then the raw transcript, with no line end after it.
    EXPECT_EQ(text.str(), "3/31/2026, 9:00\u202FAM\n\nHello there.\n\n--- Raw transcript ---\nhello there");
    EXPECT_TRUE(alerts.empty());

    // The folder is not made, so the file cannot be opened. The alert list is compared whole:
    // neither the cancelled nor the successful export before may have added to it.
    savePath = dir / "no-such-folder" / "out.txt";
    page.exportShown();
    EXPECT_EQ(alerts, std::vector<QString>{"Could not export the transcript"});
    // It names the file and the folder, why, and the way out.
    ASSERT_EQ(alertMessages.size(), 1u);
    EXPECT_TRUE(alertMessages[0].startsWith(QString::fromUtf8("\u201Cout.txt\u201D could not be saved in "
                                                              "\u201Cno-such-folder\u201D: the folder is not there.")))
        << alertMessages[0].toStdString();
    EXPECT_TRUE(alertMessages[0].contains("Choose another folder")) << alertMessages[0].toStdString();
}

TEST_F(PagesTest, HistoryExportNamesTypedWithoutTheExtensionGetIt) {
    store.addAll({{"Hello there.", "hello there", berlinTime(3, 9), 1.0}});
    ui::HistoryPage page(services());
    const struct {
        const char* typed;
        const char* written;
    } rows[] = {{"Notes", "Notes.txt"}, {"minutes v1.2", "minutes v1.2.txt"}, {"Brief an Jürgen", "Brief an Jürgen.txt"},
                {"done.TXT", "done.TXT"}};
    // "minutes v1.2" looks to a path library like a name with the extension ".2", so having some
    // extension is not enough to be left alone. "done.TXT" keeps its name, so the comparison with
    // the wanted extension ignores case.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        savePath = dir / row.typed;
        page.exportShown();
        EXPECT_TRUE(std::filesystem::exists(dir / row.written));
        // The completed name replaces the typed one: no second file may be left under the bare
        // name.
        if (std::string(row.typed) != row.written) EXPECT_FALSE(std::filesystem::exists(dir / row.typed));
    }
    // The name with the extension is there already: asked first, kept when refused.
    std::ofstream(dir / "Kept.txt") << "mine";
    // The name typed is "Kept", which does not exist, so a save dialog would have had nothing to
    // ask about. The clash appears once the extension is added, and the page has to ask about it
    // itself.
    savePath = dir / "Kept";
    confirmDelete = false;
    page.exportShown();
    std::ifstream kept(dir / "Kept.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
    // The same export again, now with the replacement agreed to: the content must differ from
    // "mine", and neither the refusal nor the replacement counts as a failure that raises an
    // alert.
    confirmDelete = true;
    page.exportShown();
    std::ifstream replaced(dir / "Kept.txt");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(replaced), {}), "mine");
    EXPECT_TRUE(alerts.empty());
}

// An imported file's long name gives way wherever it is shown; the page
// never grows wider than its window, and saving an edit does not move it.
TEST_F(PagesTest, ALongFileNameNeverWidensHistoryOrInsights) {
    const std::string longName = "Quarterly review with the whole support team and the partners from Lyon, "
                                 "recorded on the phone in the big meeting room, second half (final).m4a";
    store.addAll({{"Budget first, then hiring.", "budget first then hiring", berlinTime(3, 9), 310.0, "en", "file",
                   longName},
                  {"See you at ten.", "see you at ten", berlinTime(3, 8), 2.0, "en", "dictation", "Slack"}});
    // 1200 - 232 = 968 and 940 - 232 = 708: the width left for a page at the window's first and
    // smallest size once the sidebar is taken off.
    for (const QSize size : {QSize(968, 760), QSize(708, 600)}) {  // beside the sidebar at 1200 and at 940
        SCOPED_TRACE(size.width());
        ui::HistoryPage page(services());
        page.resize(size);
        page.show();
        ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page.model().ready(); }));
        settlePages();
        auto* scaffold = page.findChild<talvero::uikit::FeatureScaffold*>();
        ASSERT_NE(scaffold, nullptr);
        // The scaffold scrolls its content, so a page that is too wide would not look broken at
        // once, only scroll sideways. Content no wider than the viewport leaves nothing to scroll
        // to.
        EXPECT_LE(scaffold->widget()->width(), scaffold->viewport()->width());
        EXPECT_EQ(page.parts().appName->text().toStdString(), longName);  // whole, drawn cut
        auto* name = qobject_cast<talvero::uikit::ElidedTextLabel*>(page.parts().appName);
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->shownText().startsWith("Quarterly review")) << name->shownText().toStdString();
        EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
        // The duration and model follow it, inside the card.
        EXPECT_GT(page.parts().duration->mapTo(&page, QPoint()).x(), name->mapTo(&page, QPoint()).x() + 100);
        // An empty list is the good result; comparing with it, rather than asking for its size,
        // prints the problems themselves when there are some.
        EXPECT_EQ(uitest::fitProblems(page), std::vector<std::string>{});

        // Narrower while shown, as a window made smaller: the rows follow the list.
        page.resize(size.width() - 120, size.height());
        settlePages();
        EXPECT_EQ(uitest::fitProblems(page), std::vector<std::string>{});
        page.resize(size);
        settlePages();

        // Saving an edit changes the text and refills the panel. If the panel asked for more width
        // then, the scroll bar would move or the title would slide past the left edge, so both are
        // looked at after the save.
        page.model().setDraft("Budget first, then hiring and the offsite.");
        page.model().saveDraft();
        settlePages();
        EXPECT_EQ(scaffold->horizontalScrollBar()->value(), 0);
        EXPECT_GE(page.parts().title->mapTo(&page, QPoint()).x(), 0);
        EXPECT_LE(scaffold->widget()->width(), scaffold->viewport()->width());

        // A short name shows whole.
        page.model().selectRecord(store.newestFirst().back());
        settlePages();
        // The oldest of the two records was selected, the one from Slack at 8:00. `name` is the
        // label found earlier, so this also needs the page to refill its labels for a new
        // selection instead of making others.
        EXPECT_EQ(name->shownText(), "Slack");

        ui::InsightsPage insights(services());
        insights.resize(size);
        insights.show();
        // Its figures are added up on another thread: measured once they are drawn.
        ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !insights.showsPendingState(); }));
        settlePages();
        auto* insightsScaffold = insights.findChild<talvero::uikit::FeatureScaffold*>();
        ASSERT_NE(insightsScaffold, nullptr);
        EXPECT_LE(insightsScaffold->widget()->width(), insightsScaffold->viewport()->width());
        EXPECT_EQ(uitest::fitProblems(insights), std::vector<std::string>{});
    }
}

// Covers both answers to the question. Refused, all 9 records stay; agreed, the newest one, which
// was selected, goes and the panel moves on to the next one, so it does not keep showing a deleted
// text.
TEST_F(PagesTest, HistoryDeleteAsksFirst) {
    store.addStandardSet();
    ui::HistoryPage page(services());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page.model().ready(); }));
    confirmDelete = false;
    page.requestDelete();
    EXPECT_EQ(page.model().recordCount(), 9u);
    confirmDelete = true;
    page.requestDelete();
    EXPECT_EQ(page.model().recordCount(), 8u);
    EXPECT_EQ(page.parts().editor->toPlainText(), "Call Maren about the café");
}

TEST_F(PagesTest, HistorySourcePillShowsTheSourcesSymbol) {
    const std::vector<std::pair<std::string, QString>> rows{
        {"dictation", "mic.fill"}, {"live", "waveform"},      {"note", "note.text"},
        {"file", "waveform.badge.plus"}, {"phone", "mic.fill"},  // unknown sources count as dictation
    };
    // The hour grows with the index, 9:00 to 13:00, so the five records have a definite order.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        store.addAll({{"Text " + std::to_string(i), "", berlinTime(3, 9 + static_cast<int>(i)), 1.0, "en",
                       rows[i].first}});
    }
    ui::HistoryPage page(services());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page.model().ready(); }));
    for (const auto& record : store.newestFirst()) {
        page.model().selectRecord(record);
        // The records come newest first, the reverse of the table, so the expected row is looked
        // up by the source the record carries and not by position.
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const auto& r) { return r.first == record->sourceRaw.get(); });
        ASSERT_NE(row, rows.end());
        ASSERT_TRUE(page.parts().sourcePill->icon().has_value());
        EXPECT_EQ(page.parts().sourcePill->icon()->toStdString(), row->second.toStdString()) << row->first;
        // A pill can be given a name that no drawing exists for. Finding the symbol by name makes
        // sure the expected icon can be drawn, not just that the names agree.
        EXPECT_NE(talvero::uikit::findSymbol(row->second), nullptr);
    }
}

TEST_F(PagesTest, InsightsEmptyAndFilled) {
    ui::InsightsPage page(services());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !page.showsPendingState(); }));
    EXPECT_TRUE(page.showsEmptyState());
    EXPECT_EQ(page.tileValues(), (std::vector<QString>{"0", "0s", "0", "0", "0"}));
    // Once the first totals are in, new records reach the tiles without a wait or a turn of the
    // event loop, unlike the first time.
    store.addStandardSet();
    EXPECT_FALSE(page.showsEmptyState());
    EXPECT_EQ(page.tileValues(), (std::vector<QString>{"26", "55s", "7", "5", "5"}));
    // Tile 2 counts the records in the range. The range the page opens with holds 7 of the 9; 90
    // days reach back to the other two.
    page.setRangeDays(90);
    EXPECT_EQ(page.tileValues()[2], "9");
}

// Until every record is added up the tiles read "—" and the page says so,
// never a total that is not the store's.
TEST_F(PagesTest, InsightsSaysItsFiguresAreBeingAddedUpUntilTheyAre) {
    // The records are there before the page, so the empty state would be wrong as well as the
    // figures. Everything up to the wait is read without turning the event loop, which could bring
    // the totals and end the pending state.
    store.addStandardSet();
    ui::InsightsPage page(services());
    EXPECT_TRUE(page.showsPendingState());
    EXPECT_FALSE(page.showsEmptyState());
    EXPECT_EQ(page.tileValues(), std::vector<QString>(5, QString::fromUtf8("—")));
    QStringList texts;
    for (auto* label : page.findChildren<talvero::uikit::TextLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Adding up your transcripts…"))) << texts.join(" | ").toStdString();
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !page.showsPendingState(); }));
    EXPECT_EQ(page.tileValues(), (std::vector<QString>{"26", "55s", "7", "5", "5"}));
}

TEST_F(PagesTest, InsightsRangesDrawOneBarPerDayOfTheRange) {
    store.addStandardSet();
    // 11:00 on the day before the seven days, an hour after the present time of day.
    store.addAll({{"the day before", "", berlinTime(-4, 11), 60}});
    ui::InsightsPage page(services());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !page.showsPendingState(); }));
    // A day without records still has its bar, so the number of bars is the range itself. The last
    // bar carries midnight of the present day.
    for (const int days : {7, 30, 90}) {
        page.setRangeDays(days);
        ASSERT_EQ(page.chartDays().size(), static_cast<std::size_t>(days)) << days;
        EXPECT_EQ(page.chartDays().back().date, berlinTime(3, 0));
    }
    page.setRangeDays(7);
    // Days -3 to 3, both included, are seven: March 25 to March 31. Berlin moves its clocks on
    // March 29, so one of them has 23 hours; the dates are expected at local midnight all the
    // same.
    EXPECT_EQ(page.chartDays().front().date, berlinTime(-3, 0));
    // March 24 at 11:00 is less than 7 times 24 hours before the present, March 31 at 10:00. A
    // range measured back in hours would take it in and read 8; one made of calendar days leaves
    // it out.
    EXPECT_EQ(page.tileValues()[2], "7");  // the day before is not counted either
}

// Adds an application environment to the page fixture. Records still come from the fixture's
// transcript store through services(), while recording state, permissions, models and notices come
// from `env`. A test sets those directly, so no microphone or speech model is needed.
class HomePageTest : public PagesTest {
protected:
    HomePageTest() { onDesktop(talvero::PermissionsCenter::KeyAccess::keyEvents, nullptr); }

    // The application on a desktop that sends keys this way and holds the shortcuts in `hotkeys`.
    void onDesktop(talvero::PermissionsCenter::KeyAccess keyAccess, std::shared_ptr<talvero::HotkeyManager> hotkeys) {
        // Makes a whole new environment and replaces `permissions` and `env`. A page built earlier
        // keeps the one it was given, so this is called before makePage().
        talvero::AppEnvironment::Services made;
        made.context = std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(),
                                                              std::make_shared<talvero::ManualTimerScheduler>(), 1);
        made.settings = std::make_shared<talvero::SettingsStore>(
            std::make_shared<talvero::IniUserDefaults>(dir / "settings.ini"));
        talvero::PermissionsCenter::Services desktop;
        desktop.keyAccess = keyAccess;
        // The center takes the desktop's answers by move, so keyAccess has to be set before this
        // line. The pointer is kept in the fixture as well, which lets a test change an answer
        // while a page is showing.
        permissions = std::make_shared<talvero::PermissionsCenter>(std::move(desktop));
        // A sound server answers unless a test says otherwise.
        permissions->setMicrophone(talvero::PermissionsCenter::MicrophoneState::granted);
        made.permissions = permissions;
        made.modelStore = talvero::ModelStore::create({talvero::MainContext::qtExecutor(), {}});
        // Dictation's model is installed unless a test says otherwise.
        made.modelStore->states.set({{"parakeet-v3", talvero::ModelInstallState::installed()}});
        // The state of a model and the set of installed ones are two separate observables. Setting
        // them by hand does not make one follow the other, so the tests that say otherwise set
        // both.
        made.modelStore->installedIDs.set({"parakeet-v3"});
        made.pendingFolder = dir / "Pending";
        made.hotkeys = std::move(hotkeys);
        env = talvero::AppEnvironment::make(std::move(made));
    }

    // The banner's shown buttons from left to right, by their text ("Close" for the close button).
    static QStringList bannerButtons(ui::ErrorBanner* banner) {
        // The banner is not necessarily on screen, and an unshown widget may have no layout yet.
        // Giving it a size and activating the layout puts the buttons in their places, so their x
        // can be compared.
        banner->resize(900, 120);
        banner->layout()->activate();
        std::vector<std::pair<int, QString>> shown;
        for (const auto* button : banner->findChildren<QAbstractButton*>()) {
            // isHidden() tells whether the button itself was hidden. isVisible() would be false
            // for every button of a page that was never shown.
            if (button->isHidden()) continue;
            shown.emplace_back(button->mapTo(banner, QPoint()).x(),
                               button == banner->closeButton() ? QString("Close") : button->text());
        }
        // Pairs sort by their x first, which gives the order from left to right whatever order
        // findChildren returns.
        std::sort(shown.begin(), shown.end());
        QStringList texts;
        for (const auto& [x, text] : shown) texts << text;
        return texts;
    }
    // Finds a button by its exact text, hidden ones included, and gives null when there is none.
    // The caller clicks the result directly, so the text should have been seen in bannerButtons()
    // first.
    static QAbstractButton* bannerButton(const ui::ErrorBanner* banner, const QString& text) {
        for (auto* button : banner->findChildren<QAbstractButton*>()) {
            if (button->text() == text) return button;
        }
        return nullptr;
    }

    // Gives a page over the present `env` that has appeared and been refreshed but is not shown;
    // tests that measure positions show it themselves. Requests for access to typing are counted
    // in accessRequests instead of reaching the desktop.
    std::unique_ptr<ui::HomePage> makePage() {
        auto withEnv = services();
        withEnv.env = env;
        withEnv.requestAccessibility = [this] { ++accessRequests; };
        auto page = std::make_unique<ui::HomePage>(withEnv);
        page->appeared();
        page->refresh();
        return page;
    }

    std::shared_ptr<talvero::PermissionsCenter> permissions;
    std::shared_ptr<talvero::AppEnvironment> env;
    int accessRequests = 0;
};

// Walks through the recording states on one page, so each row is also a change from the one
// before. The keys are offered in the two states from which a recording can start, idle and
// failed.
TEST_F(HomePageTest, HeroFollowsTheState) {
    auto page = makePage();
    const auto& parts = page->parts();
    struct Row {
        RecordingState state;
        QString label, accessibleName;
        bool keysShown;
    };
    for (const Row& row : {Row{RecordingState::idle(), "Ready", "Start recording", true},
                           Row{RecordingState::requestingPermission(), "Waiting for microphone access", "Cancel start", false},
                           Row{RecordingState::recording(), "Listening", "Stop recording", false},
                           Row{RecordingState::transcribing(), "Transcribing on device", "Cancel transcription", false},
                           Row{RecordingState::failed("The microphone went away."), "Something needs attention",
                               "Start recording", true}}) {
        env->state.set(row.state);
        page->refresh();
        EXPECT_EQ(parts.stateLabel->text(), row.label);
        EXPECT_EQ(parts.recordButton->accessibleName(), row.accessibleName);
        EXPECT_EQ(!parts.keys->isHidden(), row.keysShown);
    }
    // The loop ended on the failed state, so its banner is up. No recording was kept, so there is
    // nothing to retry and no such button.
    ASSERT_NE(parts.errorBanner, nullptr);
    EXPECT_EQ(parts.errorBanner->message(), "The microphone went away.");
    EXPECT_EQ(parts.errorBanner->retryButton(), nullptr);
    parts.errorBanner->closeButton()->click();
    EXPECT_EQ(env->state.get(), RecordingState::idle());
    // `parts` refers to the page's own structure, so a banner that was taken away is seen here as
    // null. A copy made at the start would still hold the old pointer.
    settlePages();
    EXPECT_EQ(parts.errorBanner, nullptr);
}

TEST_F(HomePageTest, AKeptRecordingStaysOfferedWithRetryAndDeleteUntilActedOn) {
    // The same folder onDesktop() gave the environment. The file holds four letters and no sound:
    // it is offered because of its place and name, and nothing here transcribes it.
    std::filesystem::create_directories(dir / "Pending");
    const auto kept = dir / "Pending" / "retry-recovered.wav";
    std::ofstream(kept) << "RIFF";
    env->refreshKeptRecordings();  // as at start-up
    auto page = makePage();
    const auto& parts = page->parts();
    ASSERT_NE(parts.errorBanner, nullptr);
    EXPECT_EQ(parts.errorBanner->message(), "A recording is waiting to be transcribed.");
    // There is no Close button: the offer ends when the recording is transcribed or deleted. The
    // failure further down can be closed, and this offer then comes back.
    EXPECT_EQ(bannerButtons(parts.errorBanner), (QStringList{"Retry", "Delete"}));

    // A failure shows its own message; closing it leaves the recording offered.
    env->state.set(RecordingState::failed("The microphone went away."));
    settlePages();
    EXPECT_EQ(parts.errorBanner->message(), "The microphone went away.");
    EXPECT_EQ(bannerButtons(parts.errorBanner), (QStringList{"Retry", "Delete", "Close"}));
    parts.errorBanner->closeButton()->click();
    settlePages();
    ASSERT_NE(parts.errorBanner, nullptr);
    EXPECT_EQ(parts.errorBanner->message(), "A recording is waiting to be transcribed.");

    // A damaged model: Reinstall in place of a Retry that could only fail.
    env->services().modelStore->markDamaged("parakeet-v3", {"vocab.txt"});
    settlePages();
    EXPECT_EQ(bannerButtons(parts.errorBanner), (QStringList{"Reinstall", "Delete"}));

    // Delete removes the file from the folder as well as the banner. The offer would otherwise
    // return with the next look at the folder.
    bannerButton(parts.errorBanner, "Delete")->click();
    settlePages();
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_EQ(parts.errorBanner, nullptr);
}

TEST_F(HomePageTest, KeptNotesAreNotOfferedOnHomeAndADeletionLeftToThisStartIsToldUntilClosed) {
    std::filesystem::create_directories(dir / "Pending");
    // "retry-note-" in place of "retry-" is what sets a note's recording apart from the one in the
    // test before; folder and content are the same.
    const auto note = dir / "Pending" / "retry-note-recovered.wav";
    std::ofstream(note) << "RIFF";
    env->refreshKeptRecordings();
    env->deletionNotice.set("The transcripts and recordings you deleted before Talvero Vurer last quit are now gone "
                            "from this computer.");
    auto page = makePage();
    const auto& parts = page->parts();
    EXPECT_EQ(parts.errorBanner, nullptr) << "a note waits on the note taker";
    ASSERT_NE(parts.deletionBanner, nullptr);
    EXPECT_EQ(parts.deletionBanner->message().toStdString(), env->deletionNotice.get());
    // Closing has to empty the notice in the environment, not just remove the banner; a page made
    // later would show it again otherwise. The kept note is not touched by any of this.
    parts.deletionBanner->closeButton()->click();
    settlePages();
    EXPECT_EQ(parts.deletionBanner, nullptr);
    EXPECT_TRUE(env->deletionNotice.get().empty());
    EXPECT_TRUE(std::filesystem::exists(note));
}

// A store that cannot be written at the start (its folder read-only): the
// window reads it as it is, History shows every row, and Home says why
// nothing can be changed and the way out, until the user closes it.
TEST_F(HomePageTest, AStoreThatCannotBeWrittenShowsItsRowsAndHomeSaysWhy) {
    const auto file = dir / "unwritable" / "Vurer.store";
    {
        // Opened and filled in a block of its own, so this container is gone before the folder
        // becomes read-only and the store is opened again as at a start.
        auto container = talvero::ModelContainer::open(file);
        for (int i = 0; i < 12; ++i) {
            const std::string text = "kept " + std::to_string(i);
            container->mainContext().insert(std::make_shared<talvero::TranscriptRecord>(
                talvero::TranscriptRecord::Values{talvero::Uuid::random(), text, text,
                                                  berlinTime(3, 9) - std::chrono::minutes(i), 2.0, "auto",
                                                  "parakeet-v3", "dictation", std::nullopt, false, std::nullopt}));
        }
        container->mainContext().save();
    }
    ::chmod(file.parent_path().c_str(), 0500);
    // Gives the folder its write permission back when the test body ends, also when an ASSERT
    // leaves it early. The scratch folder is a fixture member and is removed after that, which
    // needs to be able to delete the files inside.
    struct Writable {
        std::filesystem::path folder;
        ~Writable() { ::chmod(folder.c_str(), 0700); }
    } restore{file.parent_path()};
    tvtest::ModesApply modes;
    std::shared_ptr<talvero::ModelContainer> container =
        talvero::ModelContainer::open(file, talvero::IntegrityCheck::whileReading);
    // Put together by hand because onDesktop() gives its environment no container, and the notice
    // under test comes from the one opened above. The permissions made by the constructor are used
    // again.
    talvero::AppEnvironment::Services made;
    made.context = std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(),
                                                          std::make_shared<talvero::ManualTimerScheduler>(), 1);
    made.settings =
        std::make_shared<talvero::SettingsStore>(std::make_shared<talvero::IniUserDefaults>(dir / "settings.ini"));
    made.permissions = permissions;
    made.modelStore = talvero::ModelStore::create({talvero::MainContext::qtExecutor(), {}});
    made.pendingFolder = dir / "Pending";
    made.container = container;
    env = talvero::AppEnvironment::make(std::move(made));
    env->finishBootstrap();
    // The notice is not there as soon as bootstrap returns: it comes through the event loop, so
    // the test waits for its text.
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !env->storeNotice.get().empty(); }));

    // `this->` is needed: inside its own initializer the plain name already means the new
    // variable, not the method.
    auto services = this->services();
    // services() points at the fixture's own store, which is empty here. History has to read the
    // read-only one instead.
    services.context = &container->mainContext();
    ui::HistoryPage history(services);
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return history.model().ready(); }));
    EXPECT_EQ(history.parts().countPill->text(), "12 SAVED");
    EXPECT_EQ(history.parts().list->model()->rowCount(), 12);
    // A delete or a favourite is undone at once and the alert says why; nothing looks done that is not.
    const auto shown = history.model().selected();
    ASSERT_TRUE(shown);
    // confirmDelete is true, so the deletion gets past the question and fails at the store itself.
    // The favourite is then tried on the same record, which must still be selected for the second
    // alert to come.
    history.requestDelete();
    history.parts().favourite->click();
    settlePages();
    EXPECT_EQ(alerts, (std::vector<QString>{"Transcript not deleted", "Transcript not changed"}));
    for (const auto& message : alertMessages) {
        EXPECT_TRUE(message.contains(" is read-only for you")) << message.toStdString();
    }
    EXPECT_EQ(history.parts().list->model()->rowCount(), 12);
    // The very same record object is selected, not an equal one read again, and its favourite flag
    // is back to false: both changes were undone in memory as well.
    EXPECT_EQ(history.model().selected(), shown);
    EXPECT_FALSE(shown->isFavorite.get());

    // This page takes its records from the fixture's empty store; what matters here is the banner,
    // which comes from `env`.
    auto page = makePage();
    const auto& parts = page->parts();
    ASSERT_NE(parts.storeBanner, nullptr);
    const std::string told = parts.storeBanner->message().toStdString();
    EXPECT_NE(told.find("can be read but not changed"), std::string::npos) << told;
    EXPECT_NE(told.find(file.parent_path().string() + " is read-only for you"), std::string::npos) << told;
    EXPECT_EQ(told.find("open it again"), std::string::npos) << told;
    parts.storeBanner->closeButton()->click();
    settlePages();
    EXPECT_EQ(parts.storeBanner, nullptr);
}

TEST_F(HomePageTest, TheHintNamesRightCtrlForAStoredFn) {
    // The shortcut is stored under the name "Fn", and the page has to name Right Ctrl for it in
    // both places: the sentence and the key badges.
    env->services().settings->setShortcuts({{"dictation", talvero::KeyCombo{63, 0x800000, "Fn", true, true}}});
    permissions->setAccessibility(true);
    auto page = makePage();
    page->resize(1240, 1100);
    page->show();
    settlePages();
    EXPECT_EQ(page->parts().hint->text(), "Press Right Ctrl anywhere");
    EXPECT_EQ(page->parts().keys->keys(), QStringList{"Right Ctrl"});
    EXPECT_EQ(uitest::foreignTexts(*page).join(" | ").toStdString(), "");
}

TEST_F(HomePageTest, TheAccessBannerSaysWhatTypingNeedsHereAndEnableAccessAsksForIt) {
    using Access = talvero::PermissionsCenter::KeyAccess;
    struct Row {
        Access access;
        bool allowed;
        bool shown;
        bool offersAccess;
    };
    // The four cases: keys can be sent, so no banner; a portal that has not agreed yet, so a
    // banner with a button; a portal that has, so none; and no way to send keys at all, where the
    // banner explains but has no button, since there is nothing to ask for.
    for (const Row& row : {Row{Access::keyEvents, true, false, false}, Row{Access::desktopPortal, false, true, true},
                           Row{Access::desktopPortal, true, false, false}, Row{Access::none, false, true, false}}) {
        SCOPED_TRACE(static_cast<int>(row.access));
        onDesktop(row.access, nullptr);
        permissions->setAccessibility(row.allowed);
        // The counter belongs to the fixture and would carry over from the row before.
        accessRequests = 0;
        auto page = makePage();
        const auto& parts = page->parts();
        EXPECT_EQ(!parts.accessBanner->isHidden(), row.shown);
        if (row.shown) EXPECT_EQ(!parts.accessBanner->enableButton()->isHidden(), row.offersAccess);
        if (row.offersAccess) {
            parts.accessBanner->enableButton()->click();
            EXPECT_EQ(accessRequests, 1);  // the typing session is asked for
        }
        EXPECT_EQ(uitest::foreignTexts(*page).join(" | ").toStdString(), "");
        for (const QString& text : uitest::shownTexts(*page)) EXPECT_FALSE(text.contains("Accessibility")) << text.toStdString();
    }
}

TEST_F(HomePageTest, OnAPortalDesktopTheHintShowsOnlyWhatTheDesktopBound) {
    struct Row {
        talvero::DesktopBinding answer;
        QString hint;
        QStringList keys;
    };
    // Three answers of the desktop: bound to a key, bound with no key assigned, and not bound yet.
    // The last two both leave the badges empty, but the hints differ, because the user can act on
    // the second and has to wait on the third.
    for (const Row& row :
         {Row{{true, "Ctrl+Shift+F8"}, "Press Ctrl+Shift+F8 anywhere", {"Ctrl", "Shift", "F8"}},
          Row{{true, ""}, "No key starts dictation yet: assign one in the desktop\u2019s settings.", {}},
          Row{{false, ""}, "Waiting for the desktop to bind the dictation shortcut\u2026", {}}}) {
        pagestest::BindingDesktop desktop(row.answer);
        onDesktop(talvero::PermissionsCenter::KeyAccess::desktopPortal, desktop.manager);
        auto page = makePage();
        // Right Ctrl is stored; it can never be bound there.
        EXPECT_EQ(page->parts().hint->text(), row.hint);
        EXPECT_EQ(page->parts().keys->keys(), row.keys);
        EXPECT_EQ(page->parts().keys->isHidden(), row.keys.isEmpty());
    }

    // The user assigns a key in the desktop's settings: the page follows.
    pagestest::BindingDesktop desktop({true, ""});
    onDesktop(talvero::PermissionsCenter::KeyAccess::desktopPortal, desktop.manager);
    auto page = makePage();
    // The backend gets its new binding before the manager is told, because the message itself
    // carries no key. The page is not refreshed by hand; it has to follow the manager.
    desktop.backend->binding = {true, "Meta+D"};
    desktop.manager->handleDesktopBindingsChanged();
    settlePages();
    EXPECT_EQ(page->parts().hint->text(), "Press Meta+D anywhere");
}

TEST_F(HomePageTest, RecentListAndTodaysNumbers) {
    auto page = makePage();
    const auto& parts = page->parts();
    EXPECT_FALSE(parts.recentEmpty->isHidden());
    EXPECT_TRUE(parts.historyButton->isHidden());
    EXPECT_EQ(parts.tileValues[0]->text(), "0");

    // 30 + 59 + 1 = 90 seconds, 1.5 minutes, which the tile shows as 2. In the window test below
    // 89 seconds show as 1, so the minutes are rounded to the nearest, with the half going up.
    store.addAll({{"one", "", berlinTime(3, 9), 30}, {"two", "", berlinTime(3, 8), 59}, {"three", "", berlinTime(3, 7), 1}});
    settlePages();
    page->refresh();
    // The vector holds the separating rules as well as the rows, so n rows make 2n - 1 widgets.
    EXPECT_EQ(parts.recentRowWidgets.size(), 3u + 2u);  // rows and the rules between them
    EXPECT_FALSE(parts.historyButton->isHidden());
    EXPECT_EQ(parts.tileValues[1]->text(), "3");
    EXPECT_EQ(parts.tileValues[2]->text(), "2");  // 90 s

    // Four records of the day before make seven in all. The list stops at five rows, so it holds 5
    // + 4 widgets and not 7 + 6.
    store.addAll({{"4", "", berlinTime(2, 9), 1}, {"5", "", berlinTime(2, 8), 1}, {"6", "", berlinTime(2, 7), 1},
                  {"7", "", berlinTime(2, 6), 1}});
    settlePages();
    EXPECT_EQ(parts.recentRowWidgets.size(), 5u + 4u);

    EXPECT_TRUE(parts.lastCard->isHidden());
    env->lastCleaned.set("Last words.");
    page->refresh();
    EXPECT_FALSE(parts.lastCard->isHidden());
    // The click does not change any page here: select in services() keeps the section asked for,
    // and that is compared.
    parts.historyButton->click();
    EXPECT_EQ(selected, std::vector<talvero::AppSection>{talvero::AppSection::history});
}

TEST_F(HomePageTest, TheFirstAppearanceKeepsTheRecentRowsItsConstructionBuilt) {
    store.addAll({{"one", "", berlinTime(3, 9), 30}, {"two", "", berlinTime(3, 8), 59}});
    settlePages();
    auto withEnv = services();
    withEnv.env = env;
    ui::HomePage page(withEnv);
    const auto& parts = page.parts();
    // A copy on purpose: `parts` follows the page, so a reference would be compared with itself.
    // The pointers then tell whether the first appearance kept the same widgets or built others
    // that look alike.
    const std::vector<QWidget*> built = parts.recentRowWidgets;
    ASSERT_EQ(built.size(), 2u + 1u);

    page.appeared();
    EXPECT_EQ(parts.recentRowWidgets, built);  // nothing was read since

    store.addAll({{"three", "", berlinTime(3, 10), 1}});
    settlePages();
    // A later appearance after a change in the store does have to show the new record: three rows
    // and two rules.
    page.appeared();
    EXPECT_EQ(parts.recentRowWidgets.size(), 3u + 2u);
}

TEST_F(HomePageTest, EachTileLabelSitsSixBesideItsValueOnItsBaseline) {
    auto page = makePage();
    store.addAll({{"one two three", "", berlinTime(3, 9), 30}});
    settlePages();
    page->resize(1000, 900);
    page->show();
    settlePages();
    // The baseline measured from below: bottom() is the last pixel inside, so + 1 gives the lower
    // edge, then the margin and the part of the font under the baseline come off. This holds for
    // text that sits at the bottom of its label.
    const auto baseline = [](const QLabel* label) {
        return label->geometry().bottom() + 1 - label->contentsMargins().bottom() - label->fontMetrics().descent();
    };
    for (talvero::uikit::TextLabel* value : page->parts().tileValues) {
        SCOPED_TRACE(value->text().toStdString());
        auto* row = value->parentWidget();
        // Only direct children, so labels nested deeper cannot slip in; the value comes first and
        // its caption second. The count is asserted before the second one is read.
        const auto labels = row->findChildren<talvero::uikit::TextLabel*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 2);
        const QLabel* caption = labels[1];
        // The value is as wide as its text, so the label starts 6 after the text's end.
        EXPECT_LE(value->width(), value->fontMetrics().horizontalAdvance(value->text()) + 2);
        EXPECT_EQ(caption->x() - (value->x() + value->width()), 6);
        // Value and caption can have different fonts, and font metrics are whole pixels, so a
        // difference of one is accepted.
        EXPECT_NEAR(baseline(caption), baseline(value), 1);
    }
}

// Every state's words show whole beside their dot in the page as the
// window holds it at its first size and at its smallest (less the sidebar
// and the menu bar).
TEST_F(HomePageTest, EveryStateShowsWholeAtTheWindowsSizes) {
    auto page = makePage();
    page->show();
    // The page gets 968 by 770 at the first size and 708 by 610 at the smallest. Every state is
    // tried at both, since their words differ in length.
    for (const QSize size : {QSize(1200 - 232, 800 - 30), QSize(940 - 232, 640 - 30)}) {
        page->resize(size);
        for (const RecordingState& state : {RecordingState::idle(), RecordingState::requestingPermission(),
                                            RecordingState::recording(), RecordingState::transcribing(),
                                            RecordingState::failed("The microphone went away.")}) {
            env->state.set(state);
            for (int i = 0; i < 4; ++i) settlePages();
            SCOPED_TRACE(page->parts().stateLabel->text().toStdString() + " at " + std::to_string(size.width()));
            const auto problems = uitest::fitProblems(*page);
            // The message after an expectation is evaluated when it fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(problems.empty()) << problems.size() << " cut, first: " << problems.front();
            // The dot sits beside the words, inside the hero card.
            QWidget* dot = page->parts().liveIndicator;
            // The dot and the words may have different parents, whose coordinates cannot be
            // compared, so both are mapped into the page first.
            const QRect dotBox(dot->mapTo(page.get(), QPoint()), dot->size());
            const QRect words(page->parts().stateLabel->mapTo(page.get(), QPoint()), page->parts().stateLabel->size());
            EXPECT_LT(dotBox.right(), words.left());
            EXPECT_GE(dotBox.top(), words.top());
            // The limit is one line of text below the top of the words, not the label's bottom: if
            // the words wrap, the dot still has to stand beside the first line.
            EXPECT_LE(dotBox.bottom(), words.top() + page->parts().stateLabel->fontMetrics().height());
        }
    }
}

// Runs a real link server and a phone client over loopback, each with its own key file, and
// follows one phone through pairing, leaving, returning and being forgotten. The same page stays
// up throughout and is never refreshed by hand.
TEST_F(HomePageTest, ThePhoneCardFollowsARealPhoneWhileThePageStaysUp) {
    auto keychain = sembrel::LinkKeychain::file(dir / "desk-keys");
    auto server = uitest::loopbackLinkServer(keychain, std::make_shared<platform::ManualSleeper>());
    auto withEnv = services();
    withEnv.env = env;
    withEnv.companion = server;
    ui::HomePage page(withEnv);
    page.resize(1000, 900);
    page.show();
    settlePages();
    const auto& parts = page.parts();
    // Waits until both texts hold at the same moment, because the answers arrive through the event
    // loop. It gives false if they never do within the limit, so a missing update ends as a failed
    // expectation and not as a hang.
    const auto shows = [&](const QString& status, const QString& button) {
        return tvtest::PageWorld::waitFor(
            [&] { return parts.phoneStatus->text() == status && parts.phoneButton->text() == button; });
    };
    EXPECT_TRUE(shows("Not paired", "Pair"));
    // Switching the companion on changes the button and not the status: the user can manage a
    // server that no phone has been paired with.
    env->services().settings->companionEnabled.set(true);
    server->start();
    EXPECT_TRUE(shows("Not paired", "Manage"));

    using Case = sembrel::LinkClient::State::Case;
    auto phone = uitest::loopbackPhone(dir / "phone-keys");
    phone->connect(uitest::peerFor(*server));
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return phone->state().value == Case::pairing; }));
    EXPECT_EQ(parts.phoneStatus->text(), "Not paired");  // connected, but nothing proved yet
    // The code is read from the server, as the user would read it off the screen. Until it is
    // submitted the phone is connected but counts as unpaired.
    phone->submitPairingCode(server->pairingCode().get());
    EXPECT_TRUE(shows("Connected", "Manage"));
    phone->disconnect();
    EXPECT_TRUE(shows("Paired", "Manage"));
    // No code this time: both sides kept the key from the pairing, so the connection alone is
    // enough.
    phone->connect(uitest::peerFor(*server));  // back with the stored key
    EXPECT_TRUE(shows("Connected", "Manage"));
    // Destroys the client without disconnect(), so the server has to notice the loss by itself.
    // The pairing outlives it, and the card goes back to "Paired".
    phone.reset();  // gone without a word
    EXPECT_TRUE(shows("Paired", "Manage"));
    server->forgetPairing();
    env->services().settings->companionEnabled.set(false);
    EXPECT_TRUE(shows("Not paired", "Pair"));
    server->stop();
}

TEST_F(HomePageTest, TheEngineCardNamesTheDefaultModel) {
    auto page = makePage();
    // An id the catalog does not know, as settings may hold, falls back to the first model of the
    // catalog instead of leaving the card without a name.
    env->services().settings->defaultModelID.set("no-such-model");
    settlePages();
    EXPECT_EQ(page->parts().engineName->text().toStdString(), talvero::ModelDescriptor::catalog().front().name);
}

// Until the model is installed, Home never reads "Ready": the hero says a
// model is needed and what to do, the engine card how its installation stands.
TEST_F(HomePageTest, TheHeroAndTheEngineCardSayAModelIsNeededUntilOneIsInstalled) {
    using State = talvero::ModelInstallState;
    auto page = makePage();
    const auto& parts = page->parts();
    // Inside this test `store` means the model store and hides the fixture's transcript store of
    // the same name.
    auto& store = *env->services().modelStore;
    const struct {
        State state;
        QString label, hint, engineStatus;
    } rows[] = {
        {State::notInstalled(), "Model needed",
         "Dictation needs a speech model: install Parakeet TDT v3 on the Models page.", "Install a model"},
        {State::downloading(0.42, "Waiting for the network"), "Model needed",
         "Parakeet TDT v3 is still installing (42%). Dictation works once it is done.", "Installing · 42%"},
        {State::failed("The network connection failed: could not connect to the model host. Check this computer's "
                       "connection, then press Retry."),
         "Model needed",
         "Parakeet TDT v3 did not install; Retry is on the Models page. The network connection failed: could not "
         "connect to the model host. Check this computer's connection, then press Retry.",
         "Install failed"},
        {State::partial(0.3), "Model needed",
         "The download of Parakeet TDT v3 stopped at 30%. Press Resume on the Models page to finish it.",
         "Download paused · 30%"},
        {State::installed(), "Ready", "Press Right Ctrl anywhere", ""},
    };
    env->services().settings->defaultModelID.set("parakeet-v3");
    permissions->setAccessibility(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label.toStdString() + " " + row.engineStatus.toStdString());
        const bool installed = row.state.isInstalled();
        // Both observables are set for each row, so the store never says "installed" in one and
        // something else in the other when the page settles. For the first four rows the set is
        // empty.
        store.installedIDs.set(installed ? std::set<std::string>{"parakeet-v3"} : std::set<std::string>{});
        store.states.set({{"parakeet-v3", row.state}});
        settlePages();
        EXPECT_EQ(parts.stateLabel->text(), row.label);
        EXPECT_EQ(parts.hint->text(), row.hint);
        // An installed model has no status to tell, so an empty text in the table stands for a
        // hidden label, not for a label with nothing in it.
        EXPECT_EQ(parts.engineStatus->isHidden(), row.engineStatus.isEmpty());
        if (!row.engineStatus.isEmpty()) EXPECT_EQ(parts.engineStatus->text(), row.engineStatus);
    }
}

// With no sound server, the connection refused or no microphone, Home never reads "Ready":
// the hero says what is missing and the way out, and follows the sound
// server's answer as it comes.
TEST_F(HomePageTest, TheHeroSaysWhatIsMissingWithoutASoundServer) {
    using Mic = talvero::PermissionsCenter::MicrophoneState;
    auto page = makePage();
    const auto& parts = page->parts();
    permissions->setAccessibility(true);
    // The order is part of the test: one page goes through all the rows, so the server is found,
    // the microphone lost and regained, and at last the server itself gone again after everything
    // had worked.
    const struct {
        Mic microphone;
        QString label, hint;
    } rows[] = {
        {Mic::notDetermined, "No sound server",
         "Start PipeWire or PulseAudio (for example \u201Csystemctl --user start pipewire-pulse\u201D), then press "
         "record."},
        {Mic::denied, "Sound server refused",
         "Run Talvero Vurer as the user logged in to the desktop, whose sound server it is, then press record."},
        {Mic::granted, "Ready", "Press Right Ctrl anywhere"},
        // No sound settings program here: the server's commands are the way out.
        {Mic::noInput, "No microphone",
         "Plug in a microphone, or turn one on with \u201Cwpctl\u201D or \u201Cpactl\u201D, then press record."},
        {Mic::granted, "Ready", "Press Right Ctrl anywhere"},
        {Mic::notDetermined, "No sound server",
         "Start PipeWire or PulseAudio (for example \u201Csystemctl --user start pipewire-pulse\u201D), then press "
         "record."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        // The page is not refreshed: it has to follow the permission center by itself when the
        // answer changes.
        permissions->setMicrophone(row.microphone);
        settlePages();
        EXPECT_EQ(parts.stateLabel->text(), row.label);
        EXPECT_EQ(parts.hint->text(), row.hint);
    }
}

TEST_F(HomePageTest, LiveCardTexts) {
    auto page = makePage();
    const auto& parts = page->parts();
    EXPECT_TRUE(parts.livePill->isHidden());
    EXPECT_TRUE(parts.liveActivity->isHidden());
    EXPECT_FALSE(parts.liveStart->isHidden());
    // Listening with no preview yet: the status line then says that it is waiting for speech, in
    // place of an empty line.
    env->isLiveListening.set(true);
    env->lastActionMessage.set(std::string("Inserted into Mail"));
    page->refresh();
    EXPECT_FALSE(parts.livePill->isHidden());
    EXPECT_EQ(parts.livePill->text(), "LIVE");
    EXPECT_FALSE(parts.liveStop->isHidden());
    EXPECT_EQ(parts.liveStatus->text(), "Waiting for speech…");
    EXPECT_FALSE(parts.liveLastAction->isHidden());

    // The environment's preview and pause flag drive the activity row, without a manual refresh.
    env->livePreview.set("so what I meant");
    settlePages();
    EXPECT_EQ(parts.liveStatus->text(), "so what I meant");
    // The preview stays set while paused, and the pause text goes over it. When the pause ends the
    // same words come back, though nothing sets them again.
    env->liveAudioPaused.set(true);
    settlePages();
    EXPECT_EQ(parts.livePill->text(), "PAUSED");
    EXPECT_EQ(parts.livePill->tone(), talvero::uikit::StatusPill::Tone::warning);
    EXPECT_EQ(parts.livePill->icon(), std::optional<QString>("pause.fill"));
    EXPECT_EQ(parts.liveStatus->text(), "Paused while audio plays");
    EXPECT_EQ(parts.liveDescription->text(),
              "Paused because other audio is playing. Live resumes when the computer goes quiet.");
    EXPECT_EQ(parts.liveMeter->levels(), talvero::pages::livePausedLevels());
    EXPECT_EQ(parts.liveMeter->style().color, talvero::uikit::Palette::inkMuted());
    env->liveAudioPaused.set(false);
    settlePages();
    EXPECT_EQ(parts.livePill->text(), "LIVE");
    EXPECT_EQ(parts.livePill->icon(), std::optional<QString>("dot.radiowaves.left.and.right"));
    EXPECT_EQ(parts.liveStatus->text(), "so what I meant");
    EXPECT_EQ(parts.liveMeter->style().color, talvero::uikit::Palette::signal());
    // Stop is expected to switch the setting off, so live mode does not count as wanted any more;
    // the environment's own listening flag is not looked at here.
    parts.liveStop->click();
    EXPECT_FALSE(env->services().settings->liveModeEnabled.get());
}

// "Start" with no model installed, as the user presses it: the card says why
// nothing started and offers the page that helps, until the cause is gone;
// the other problems lead to Settings.
TEST_F(HomePageTest, ALiveStartThatCannotHappenSaysWhyWithTheWayOut) {
    // The fixture installs a model for every test, so both its state and its entry among the
    // installed ones are taken away before the page is made.
    env->services().modelStore->states.set({});
    env->services().modelStore->installedIDs.set({});
    auto page = makePage();
    const auto& parts = page->parts();
    EXPECT_TRUE(parts.liveProblem->isHidden());
    parts.liveStart->click();
    // The refusal does not come within the click: the start is tried first and its reason arrives
    // through the event loop.
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return env->liveStartProblem.get().has_value(); }));
    settlePages();
    EXPECT_FALSE(env->isLiveListening.get());
    EXPECT_FALSE(parts.liveProblem->isHidden());
    EXPECT_TRUE(parts.liveProblemText->text().startsWith("Install a speech model before starting live listening."))
        << parts.liveProblemText->text().toStdString();
    EXPECT_EQ(parts.liveProblemButton->text(), "Models");
    EXPECT_FALSE(parts.liveStart->isHidden());  // tried again from the same card
    parts.liveProblemButton->click();
    EXPECT_EQ(selected, std::vector<talvero::AppSection>{talvero::AppSection::models});

    // Installed since: the notice goes, without another start.
    const std::string selectedID = talvero::ModelDescriptor::selected(env->services().settings->defaultModelID.get()).id;
    // Installing is enough to end the notice: liveStartProblem is not cleared here, so the page
    // has to weigh the kept reason against the models as they are now. The id comes from the
    // catalog's own choice, to match the model the page looks for.
    env->services().modelStore->installedIDs.set({selectedID});
    settlePages();
    EXPECT_TRUE(parts.liveProblem->isHidden());

    // A capture that did not start says why until another start.
    using Kind = talvero::LiveStartProblem::Kind;
    // The vector keeps every section asked for, so the earlier "Models" has to go before the next
    // comparison.
    selected.clear();
    // The problem's two parts, what happened and the way out, are shown as one text with a space
    // between them.
    env->liveStartProblem.set(talvero::LiveStartProblem{Kind::captureFailed, "No audio arrived.", "Connect one."});
    settlePages();
    EXPECT_FALSE(parts.liveProblem->isHidden());
    EXPECT_EQ(parts.liveProblemText->text(), "No audio arrived. Connect one.");
    EXPECT_EQ(parts.liveProblemButton->text(), "Settings");
    parts.liveProblemButton->click();
    EXPECT_EQ(selected, std::vector<talvero::AppSection>{talvero::AppSection::settings});
    // Listening after all (another start): no notice.
    env->isLiveListening.set(true);
    settlePages();
    EXPECT_TRUE(parts.liveProblem->isHidden());
    // Listening is put back to false, or it would go on hiding the notice the next part expects.
    env->isLiveListening.set(false);

    // A missing microphone is said as it stands now, and the notice goes once it works.
    using Mic = talvero::PermissionsCenter::MicrophoneState;
    // The kept reason names the sound server, while the permission center says a moment later that
    // no microphone is connected. The card has to show the second, the state as it is now, and
    // drop the notice once the answer is "granted".
    env->liveStartProblem.set(talvero::LiveStartProblem{Kind::microphoneNeeded, "No sound server is running.", ""});
    permissions->setMicrophone(Mic::noInput);
    settlePages();
    EXPECT_FALSE(parts.liveProblem->isHidden());
    EXPECT_TRUE(parts.liveProblemText->text().startsWith("No microphone is connected."))
        << parts.liveProblemText->text().toStdString();
    EXPECT_EQ(parts.liveProblemButton->text(), "Settings");
    permissions->setMicrophone(Mic::granted);
    settlePages();
    EXPECT_TRUE(parts.liveProblem->isHidden());
}

TEST_F(HomePageTest, TheLastTranscriptSaysWhyItWasOnlyCopied) {
    auto page = makePage();
    // Counts the labels with exactly this text that would show if the page were on screen;
    // isVisibleTo() is used because the page itself is not. Expecting exactly 1 also rules out the
    // same reason being told in two places.
    const auto shownTimes = [&](const QString& text) {
        const auto labels = page->findChildren<talvero::uikit::TextLabel*>();
        return std::count_if(labels.begin(), labels.end(), [&](const talvero::uikit::TextLabel* label) {
            return label->text() == text && label->isVisibleTo(page.get());
        });
    };
    env->lastCleaned.set("hello world");
    settlePages();
    // What a dictation whose typing stopped part-way leaves, and one whose key was still held.
    for (const auto& [outcome, message] :
         {std::pair{talvero::InsertionOutcome::copiedAfterFailure, talvero::kFocusChangedMessage},
          std::pair{talvero::InsertionOutcome::copied, talvero::kKeyHeldMessage}}) {
        // Converted by its length, so the message does not need to end in a null character.
        const QString shown = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        EXPECT_EQ(shownTimes(shown), 0);
        // The outcome and its message are two observables, and the page is read after both are
        // set. The same two are then set to a plain insertion, which has to take the reason off
        // the page.
        env->lastInsertion.set(outcome);
        env->lastInsertionMessage.set(std::string(message));
        settlePages();
        EXPECT_EQ(shownTimes(shown), 1);
        // The next dictation, typed or copied with nothing to say.
        env->lastInsertion.set(talvero::InsertionOutcome::inserted);
        env->lastInsertionMessage.set(std::string());
        settlePages();
        EXPECT_EQ(shownTimes(shown), 0);
    }
}

// Home's last transcript is the last one made, whatever made it: a note
// recorded over a file's or a dictation's transcript shows there (the
// transcribe page keeps its own), a note of no words leaves the one
// before, and a note discarded takes its words from Home.
TEST_F(HomePageTest, TheLastTranscriptIsTheLastOneMadeANoteIncluded) {
    auto page = makePage();
    const auto& parts = page->parts();
    std::filesystem::create_directories(dir / "notes");
    // Four passes: a file's transcript and a dictation's, each followed by a note with words and
    // then by one without. All of them use the same page, so each pass starts from what the one
    // before left.
    for (const talvero::TranscriptSource made : {talvero::TranscriptSource::file, talvero::TranscriptSource::dictation}) {
        for (const bool spoken : {true, false}) {
            SCOPED_TRACE(std::string(talvero::rawValue(made)) + (spoken ? ", a note" : ", a note of no words"));
            // Set before finishTranscription(), which has no argument for the source of the words:
            // the context tells it whether a file, a dictation or a note has ended.
            env->recordingContext.set(made);
            env->finishTranscription(talvero::TranscriptionOutput{"The whole meeting.", 0.9f, 75.2, 0.2, "parakeet-v3"},
                                     false, 75.2);
            settlePages();
            ASSERT_FALSE(parts.lastCard->isHidden());
            const QString before = parts.lastText->text();
            EXPECT_TRUE(before.contains("meeting")) << before.toStdString();
            const std::filesystem::path recording =
                dir / "notes" /
                (talvero::recordingPrefix(talvero::RecordingPurpose::note) + "-" +
                 talvero::Uuid::random().uuidString() + ".wav");
            // The note's recording has to exist under a note's name; its content is not read as
            // sound here. The random id keeps the files of the four passes apart.
            std::ofstream(recording) << "RIFF";
            env->recordingContext.set(talvero::TranscriptSource::note);
            env->finishTranscription(
                talvero::TranscriptionOutput{spoken ? "Buy milk." : "", 0.9f, 4.2, 0.1, "parakeet-v3"}, false, 4.2,
                recording);
            settlePages();
            // The note changes what Home shows and not lastCleaned, so the earlier transcript is
            // still there to go back to.
            EXPECT_TRUE(env->lastCleaned.get().find("meeting") != std::string::npos) << "the transcribe page's own";
            ASSERT_FALSE(parts.lastCard->isHidden());
            if (spoken) {
                EXPECT_TRUE(parts.lastText->text().contains("milk")) << parts.lastText->text().toStdString();
                env->discardUnsavedNote();
                settlePages();
            }
            // Both ways lead back to the text from before the note: the spoken one because it was
            // discarded, the wordless one because it never took its place.
            EXPECT_EQ(parts.lastText->text(), before);
        }
    }
}

// The window builds the page it opens on, filled in before its first frame;
// every other page is built when first shown, from the store as it is then.
TEST_F(HomePageTest, TheWindowBuildsItsFirstPageWholeAndTheOthersWhenFirstShown) {
    using talvero::AppSection;
    store.addAll({{"one", "", berlinTime(3, 9), 30}, {"two", "", berlinTime(3, 8), 59}});
    auto& settings = *env->services().settings;
    settings.hasCompletedOnboarding.set(true);
    talvero::NotificationCenter notifications;
    // The notifications and this observable are handed to the shell context and declared before
    // the window, so they are destroyed after it.
    platform::Observable<int> appearance{0};
    ui::ShellContext context = ui::shellContextOver(settings, *env->services().modelStore, *permissions, notifications,
                                                    std::make_shared<talvero::ManualTimerScheduler>(), env->state,
                                                    env->isLiveListening, env->liveStatus, appearance);
    context.arguments = {"talvero-voice"};
    std::vector<AppSection> built;
    // Notes every request before deciding on it, also one it answers with null, so `built` shows
    // both which pages were asked for and how often.
    context.makePage = [&](AppSection section) -> QWidget* {
        built.push_back(section);
        auto withEnv = services();
        withEnv.env = env;
        if (section == AppSection::home) return new ui::HomePage(withEnv);
        if (section == AppSection::history) return new ui::HistoryPage(withEnv);
        return nullptr;
    };
    ui::MainWindow window(context);
    // The window lives on the stack. Were it to delete itself on closing, it would be destroyed a
    // second time at the end of the test.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    settlePages();
    auto* home = dynamic_cast<ui::HomePage*>(window.page());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->parts().tileValues[1]->text(), "2");  // sessions today
    EXPECT_EQ(home->parts().tileValues[2]->text(), "1");  // 89 s
    EXPECT_EQ(home->parts().recentRowWidgets.size(), 2u + 1u);
    EXPECT_EQ(built, std::vector<AppSection>{AppSection::home});

    // Saved while the history page did not exist: it is there when the page is.
    store.addAll({{"three", "", berlinTime(3, 9, 30), 1}});
    window.root().setSelection(AppSection::history);
    settlePages();
    EXPECT_EQ(built, (std::vector<AppSection>{AppSection::home, AppSection::history}));
    auto* history = dynamic_cast<ui::HistoryPage*>(window.page());
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return history->model().ready(); }));
    ASSERT_EQ(history->model().recordCount(), 3u);
    // The record of 9:30 is the newest, so it stands first, though it was saved before the page
    // existed and no change could have been announced to it.
    EXPECT_EQ(history->model().recordAt(0)->text.get(), "three");

    // Home again: the page kept from the first visit, with the record saved meanwhile counted.
    window.root().setSelection(AppSection::home);
    settlePages();
    // The same pointer as on the first visit: the page was kept. Its figures are still up to date,
    // and `built` has no second Home.
    EXPECT_EQ(window.page(), home);
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(home->parts().tileValues[1]->text(), "3");
    EXPECT_EQ(home->parts().recentRowWidgets.size(), 3u + 2u);
    EXPECT_EQ(built, (std::vector<AppSection>{AppSection::home, AppSection::history}));
}

// Home is kept between visits: whatever is saved or deleted while another
// page shows, its tiles and recent rows say what the store holds each time
// it shows again. TV_HOME_VISITS_SEED picks the seed, TV_HOME_VISITS_STEPS
// the number of steps (40).
TEST_F(HomePageTest, TheKeptHomePageCountsWhatTheStoreHoldsAfterDictationsAndDeletions) {
    using talvero::AppSection;
    const char* seedText = std::getenv("TV_HOME_VISITS_SEED");
    const char* stepsText = std::getenv("TV_HOME_VISITS_STEPS");
    // Without a seed from the environment a new one is drawn for each run. A text that is not a
    // number reads as 0, both here and for the steps, where 0 leaves the loop out.
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    const int steps = stepsText ? std::atoi(stepsText) : 40;
    // A failure prints the seed with it, so the same sequence of steps can be run again with the
    // same standard library.
    SCOPED_TRACE("TV_HOME_VISITS_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    auto& settings = *env->services().settings;
    settings.hasCompletedOnboarding.set(true);
    talvero::NotificationCenter notifications;
    platform::Observable<int> appearance{0};
    ui::ShellContext context = ui::shellContextOver(settings, *env->services().modelStore, *permissions, notifications,
                                                    std::make_shared<talvero::ManualTimerScheduler>(), env->state,
                                                    env->isLiveListening, env->liveStatus, appearance);
    context.arguments = {"talvero-voice"};
    int homesBuilt = 0;
    context.makePage = [&](AppSection section) -> QWidget* {
        auto withEnv = services();
        withEnv.env = env;
        if (section == AppSection::home) {
            ++homesBuilt;
            return new ui::HomePage(withEnv);
        }
        return nullptr;
    };
    ui::MainWindow window(context);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    settlePages();
    // The expected figures are computed with the same pinned dates as the page's, so "today" means
    // the same day on both sides.
    const talvero::pages::CalendarHelper calendar(pagesDates());
    const AppSection elsewhere[] = {AppSection::history, AppSection::insights, AppSection::about, AppSection::settings};
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        switch (random() % 4) {
        // One to three records on days 3 to 0, with none to five words and 0 to 119 seconds. The
        // hours stop at 9, so nothing lies after the present of 10:00. A record of no words is
        // made on purpose: it still counts as a record.
        case 0: {  // dictations, today or on one of the days before
            std::vector<tvtest::FixtureRecord> made;
            for (unsigned n = 1 + random() % 3; n > 0; --n) {
                const int day = 3 - static_cast<int>(random() % 4);
                std::string text;
                for (unsigned words = random() % 6; words > 0; --words) text += "word ";
                made.emplace_back(text, "", berlinTime(day, static_cast<int>(random() % 10)),
                                  static_cast<double>(random() % 120));
            }
            store.addAll(made);
            break;
        }
        case 1: {  // deletions
            auto records = store.newestFirst();
            std::shuffle(records.begin(), records.end(), random);
            // One or two records, but no more than there are: with an empty store the count is 0
            // and the loop removes nothing.
            const std::size_t count = std::min<std::size_t>(records.size(), 1 + random() % 2);
            for (std::size_t i = 0; i < count; ++i) store.context().remove(*records[i]);
            store.context().save();
            break;
        }
        case 2: {  // the latest record as a finished dictation names it
            const auto records = store.newestFirst();
            // Any record may be named, not just the newest, and the choice must not disturb the
            // tiles or the list. With no records the remainder by zero is avoided by the
            // condition.
            if (!records.empty()) env->lastRecordID.set(records[random() % records.size()]->id.get());
            break;
        }
        // Nothing changes in this case, so there are also visits with nothing new to show.
        default:
            break;
        }
        // About half of the steps go to Home, from wherever the window was, Home included. The
        // others go to one of four sections for which makePage gives no page.
        window.root().setSelection(random() % 2 ? AppSection::home : elsewhere[random() % 4]);
        settlePages();
        auto* home = dynamic_cast<ui::HomePage*>(window.page());
        // Away from Home there is nothing to compare yet. The changes of such steps add up until
        // the next visit, which is then measured against all of them.
        if (!home) continue;
        // Read from the store afresh, so the expectation does not depend on what the page
        // remembers.
        const auto records = store.newestFirst();
        const auto expected =
            talvero::pages::homeMetricTexts(talvero::pages::computeHomeMetrics(records, calendar), "en_US");
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(home->parts().tileValues[i]->text().toStdString(), expected[i]) << "tile " << i;
        const std::size_t rows = std::min<std::size_t>(records.size(), 5);
        // Up to five rows with rules between them: 5 records or more give 9 widgets, 1 gives 1.
        // None is a case of its own, because 2 * 0 - 1 in an unsigned type would wrap to a huge
        // number.
        EXPECT_EQ(home->parts().recentRowWidgets.size(), rows == 0 ? 0 : 2 * rows - 1);
        EXPECT_EQ(home->parts().recentEmpty->isHidden(), !records.empty());
    }
    // Built for the first frame and not again, however often it was left and shown: the right
    // figures above came from one kept page and not from new ones.
    EXPECT_EQ(homesBuilt, 1);
}
