/*
 * Drives the vocabulary page through its own fields, buttons and switches, then compares what its
 * rows show with what the fixture's store holds. The page and the store live in the fixture, so
 * each test starts with an empty vocabulary. Actions take effect through the event queue, so a
 * test settles the queue after a click or a Return before it reads rows or the editor again. The
 * same entries are also run through the text cleanup, so that a row's wording is held to what the
 * rule does.
 */
#include "talvero/ui/VocabularyPage.h"

#include "talvero/TextCleanup.h"

#include "FitCheck.h"
#include "ToggleSwitch.h"
#include "TranscriptFixtures.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/TextLabel.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vocabulary_page_tests {

using talvero::ui::VocabularyPage;

void settleVocabulary() {
    // Several rounds, since handling one event may post another that a single pass could miss.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // processEvents leaves deferred deletions waiting, so they are delivered here for all objects.
    // Without this, widgets given to deleteLater would still be children of the page when a test
    // looks through them.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class VocabularyPageTest : public ::testing::Test {
protected:
    VocabularyPageTest() {
        talvero::ui::PageServices services;
        services.context = &store.context();
        // Each call hands over the next minute, so entries added in a row do not share a time. The
        // tests expect the newest entry on top, and equal times would leave that order open.
        services.dates = {"en_US", "Europe/Berlin", [this] { return tvtest::berlinTime(0, 10, minute++); }};
        page = std::make_unique<VocabularyPage>(services);
    }

    // Replaces the field's whole content through real input events, so the page reacts as it does
    // to a user. The selection made first is what the new text overwrites.
    void type(QLineEdit* field, const QString& text) {
        field->selectAll();
        // Typing an empty string would send no key at all and leave the old text selected, so
        // clearing needs a Delete.
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Delete);
        } else if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            QTest::keyClicks(field, text);
        } else {
            // Letters no key of the test's keyboard types come as an input method's text.
            QInputMethodEvent composed;
            composed.setCommitString(text);
            QApplication::sendEvent(field, &composed);
        }
    }
    void add(const QString& term, const QString& replacement) {
        type(page->parts().newTerm, term);
        type(page->parts().newReplacement, replacement);
        page->parts().add->click();
        settleVocabulary();
    }
    // Reads the labels from top to bottom, not the store, so a search narrows the result while the
    // store keeps its entries.
    std::vector<QString> shownTerms() {
        std::vector<QString> terms;
        for (const auto& row : page->parts().rows) terms.push_back(row.term->text());
        return terms;
    }

    tvtest::TranscriptFixtureStore store;
    int minute = 0;
    // Declared after the store and the minute counter, so it is destroyed before them: the page
    // holds the store's context and a clock that captures the fixture.
    std::unique_ptr<VocabularyPage> page;
};

TEST_F(VocabularyPageTest, AddListSearchAndCounts) {
    const auto& parts = page->parts();
    EXPECT_EQ(parts.countPill->text(), "0 TERMS");
    EXPECT_FALSE(parts.emptyCard->isHidden());
    EXPECT_TRUE(parts.listCard->isHidden());
    EXPECT_FALSE(parts.add->isEnabled());
    // Blanks alone do not count as a term, so Add stays off although the field is not empty.
    type(parts.newTerm, "   ");
    EXPECT_FALSE(parts.add->isEnabled());

    // Both texts are stored trimmed: the rows below show "Talvero" and "talvero" without the outer
    // spaces.
    add("  Talvero ", "talvero ");
    add("Maren", "");
    EXPECT_TRUE(parts.newTerm->text().isEmpty());
    EXPECT_EQ(parts.countPill->text(), "2 TERMS");
    EXPECT_TRUE(parts.emptyCard->isHidden());
    EXPECT_EQ(shownTerms(), (std::vector<QString>{"Maren", "Talvero"}));
    EXPECT_EQ(parts.rows[0].detail->text(), "casing only");
    EXPECT_EQ(parts.rows[1].detail->text(), "talvero");
    // A separator stands between rows, so the last row has none.
    EXPECT_NE(parts.rows[0].separator, nullptr);
    EXPECT_EQ(parts.rows[1].separator, nullptr);

    EXPECT_TRUE(parts.addNotice->isHidden());
    add("MAREN", "x");  // a duplicate by case: refused, both fields kept, and it says why
    EXPECT_EQ(parts.newTerm->text(), "MAREN");
    EXPECT_EQ(parts.newReplacement->text(), "x");
    EXPECT_EQ(parts.countPill->text(), "2 TERMS");
    EXPECT_FALSE(parts.addNotice->isHidden());
    EXPECT_EQ(parts.addNotice->text(), "\"Maren\" is already in your vocabulary. Edit that entry to change it.");
    QTest::keyClick(parts.newTerm, Qt::Key_S);  // typing on clears it
    EXPECT_TRUE(parts.addNotice->isHidden());
    type(parts.newTerm, "");

    // The search ignores case, and only the match count follows it: one match, while the pill
    // still counts both entries.
    type(parts.search, "TAL");
    settleVocabulary();
    EXPECT_EQ(shownTerms(), (std::vector<QString>{"Talvero"}));
    EXPECT_EQ(parts.matchCount->text(), "1");
    EXPECT_EQ(parts.countPill->text(), "2 TERMS");
}

TEST_F(VocabularyPageTest, SwitchEditorSaveCancelAndDelete) {
    add("Talvero", "talvero");
    add("Maren", "");
    page->parts().rows[1].toggle->click();  // Talvero off
    settleVocabulary();
    EXPECT_EQ(shownTerms(), (std::vector<QString>{"Maren", "Talvero"}));
    // The entry is kept apart from its row, so the later checks follow it whatever happens to the
    // row widgets.
    const auto talvero = page->parts().rows[1].entry;
    EXPECT_FALSE(talvero->isEnabled.get());
    EXPECT_FALSE(page->parts().rows[1].toggle->isChecked());

    page->parts().rows[1].edit->click();
    settleVocabulary();
    auto* editor = page->parts().editor;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(page->model().editingEntry(), talvero);
    EXPECT_EQ(editor->termField()->text(), "Talvero");
    EXPECT_EQ(editor->replacementField()->text(), "talvero");
    type(editor->termField(), "Changed");
    editor->cancelButton()->click();
    settleVocabulary();
    // Cancel drops the typed "Changed": the entry is written on Save, not while typing.
    EXPECT_EQ(talvero->term.get(), "Talvero");
    EXPECT_EQ(page->parts().editor, nullptr);
    EXPECT_FALSE(page->model().editingEntry());

    page->parts().rows[1].edit->click();
    settleVocabulary();
    editor = page->parts().editor;
    ASSERT_NE(editor, nullptr);
    type(editor->termField(), " Maren ");  // a duplicate is allowed when editing
    type(editor->replacementField(), "");
    editor->saveButton()->click();
    settleVocabulary();
    EXPECT_EQ(talvero->term.get(), "Maren");
    EXPECT_EQ(talvero->replacement.get(), "");
    EXPECT_EQ(shownTerms(), (std::vector<QString>{"Maren", "Maren"}));

    // Both rows now read "Maren", so deletion has to go by entry and not by term: one goes and one
    // stays.
    page->parts().rows[0].remove->click();
    settleVocabulary();
    EXPECT_EQ(page->parts().countPill->text(), "1 TERM");
    EXPECT_EQ(store.context().vocabularyEntries().size(), 1u);
}

// What a row and the form's example say is what the cleanup does with the
// entry: the term as heard is replaced by the spelling, entered either way round.
TEST_F(VocabularyPageTest, RowsAndExampleSayWhatTheCleanupDoes) {
    ASSERT_NE(page->parts().addHint, nullptr);
    EXPECT_TRUE(page->parts().addHint->text().contains("“talvero” → “Talvero”"));  // term, then spelling
    struct Case {
        const char* term;
        const char* spelling;
        const char* heard;
        const char* cleaned;
    };
    // The third case holds the direction of a rule: text that already has the spelling "kwoka" is
    // not turned back into "Quokka". The fourth shows that the heard term matches in any case.
    const Case cases[] = {{"kwoka", "Quokka", "one kwoka two", "one Quokka two"},
                          {"Quokka", "kwoka", "a Quokka jumped", "a kwoka jumped"},
                          {"Quokka", "kwoka", "a kwoka jumped", "a kwoka jumped"},
                          {"talvero", "Talvero", "open TALVERO now", "open Talvero now"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        // The list is emptied before each case because two cases share the term "Quokka", and the
        // second would be refused as a duplicate. The rows are fetched anew on every pass since
        // each removal changes them.
        while (!page->parts().rows.empty()) {
            page->parts().rows[0].remove->click();
            settleVocabulary();
        }
        add(c.term, c.spelling);
        const auto& parts = page->parts();
        ASSERT_EQ(parts.rows.size(), 1u);
        ASSERT_NE(parts.rows[0].relation, nullptr);
        const QString row = parts.rows[0].term->text() + " " + parts.rows[0].relation->text() + " " +
                            parts.rows[0].detail->text();
        EXPECT_EQ(row.toStdString(), std::string(c.term) + " replaced by " + c.spelling);
        const std::vector<talvero::VocabularyRule> rules{parts.rows[0].entry->rule()};
        EXPECT_EQ(talvero::applyVocabulary(c.heard, rules), c.cleaned);
    }
}

// Return in the add form's fields adds as the button does, with its checks:
// whichever field has the keyboard, with or without a replacement; a blank
// term or a duplicate by case adds nothing and keeps what was typed.
TEST_F(VocabularyPageTest, ReturnInTheAddFormAddsAsTheButtonDoes) {
    add("Maren", "");
    struct Row {
        const char* term;
        const char* replacement;
        bool inReplacement;  // Return pressed in the replacement field, else in the term
        bool added;
    };
    const Row rows[] = {{"Talvero", "", false, true},       {"Sembrel", "sembrel", false, true},
                        {"Ombrisonic", "ombri", true, true}, {"   ", "x", false, false},
                        {"MAREN", "", false, false},         {" maren ", "y", true, false}};
    // Starts at 1 for "Maren". The three accepted rows bring it to 4, and the three refused ones
    // leave it there.
    std::size_t count = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.term);
        const auto& parts = page->parts();
        type(parts.newTerm, row.term);
        type(parts.newReplacement, row.replacement);
        QLineEdit* field = row.inReplacement ? parts.newReplacement : parts.newTerm;
        QTest::keyClick(field, Qt::Key_Return);
        settleVocabulary();
        count += row.added;
        EXPECT_EQ(store.context().vocabularyEntries().size(), count);
        if (row.added) {
            EXPECT_TRUE(parts.newTerm->text().isEmpty());
            EXPECT_EQ(shownTerms().front(), QString(row.term).trimmed());
            // The first character of an empty replacement is the terminating zero, which selects
            // the "casing only" wording.
            EXPECT_EQ(parts.rows.front().detail->text(), *row.replacement ? row.replacement : "casing only");
        } else {
            EXPECT_EQ(parts.newTerm->text(), row.term);  // kept to be corrected
        }
    }
}

// Return in the editor's fields saves as Save does, and only while Save is on.
TEST_F(VocabularyPageTest, ReturnInTheEditorSaves) {
    add("Talvero", "talvero");
    page->parts().rows[0].edit->click();
    settleVocabulary();
    auto* editor = page->parts().editor;
    ASSERT_NE(editor, nullptr);
    type(editor->termField(), "  ");
    QTest::keyClick(editor->termField(), Qt::Key_Return);
    settleVocabulary();
    // The same pointer shows that the editor was neither closed nor rebuilt, so it can be typed
    // into again below.
    EXPECT_EQ(page->parts().editor, editor);  // nothing to save: still open
    type(editor->termField(), "Talvero Voice");
    type(editor->replacementField(), "talvero voice");
    QTest::keyClick(editor->replacementField(), Qt::Key_Return);
    settleVocabulary();
    EXPECT_EQ(page->parts().editor, nullptr);
    EXPECT_EQ(shownTerms(), (std::vector<QString>{"Talvero Voice"}));
    EXPECT_EQ(page->parts().rows[0].detail->text(), "talvero voice");
}

// Terms and spellings of any length give way: the page stays as wide as its
// window, and Add, the count, every row's buttons and the scroll bar stay in it.
TEST_F(VocabularyPageTest, LongTermsNeverWidenThePage) {
    // Three kinds of length: 500 letters with no place to break, 25 words that can wrap, and 300
    // right-to-left letters that arrive as input method text.
    const QString unbroken(500, QChar('w'));
    const QString words = QString("supercalifragilistic ").repeated(25).trimmed();
    const QString arabic = QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627").repeated(60);
    struct Case {
        QString term;
        QString replacement;
    };
    const Case cases[] = {{unbroken, ""}, {words, unbroken}, {arabic, "short"}, {"Maren", words}};
    for (const Case& c : cases) add(c.term, c.replacement);
    add(unbroken.toUpper(), "");  // refused as a duplicate: its notice quotes the term's start
    EXPECT_FALSE(page->parts().addNotice->isHidden());
    // The quoted term alone has 500 characters, so a notice under 200 must have shortened it.
    EXPECT_LT(page->parts().addNotice->text().size(), 200);

    for (const QSize size : {QSize(968, 760), QSize(708, 600)}) {  // beside the sidebar at 1200 and at 940
        SCOPED_TRACE(size.width());
        page->resize(size);
        page->show();
        settleVocabulary();
        const auto& parts = page->parts();
        ASSERT_EQ(parts.rows.size(), 4u);
        auto* scaffold = page->findChild<talvero::uikit::FeatureScaffold*>();
        ASSERT_NE(scaffold, nullptr);
        // The scrolled content is no wider than the viewport, so nothing has to be scrolled
        // sideways to be seen.
        EXPECT_LE(scaffold->widget()->width(), scaffold->viewport()->width());
        const QRect window = page->rect();
        const auto inside = [&](const QWidget* widget) {
            // The widget's top left corner is mapped into the page's coordinates, and its whole
            // rectangle must lie inside, so a partly cut button fails too.
            return window.contains(QRect(widget->mapTo(page.get(), QPoint()), widget->size()));
        };
        EXPECT_TRUE(inside(parts.add));
        EXPECT_TRUE(inside(parts.countPill));
        EXPECT_TRUE(inside(parts.matchCount));
        for (const auto& row : parts.rows) {
            SCOPED_TRACE(row.term->text().left(20).toStdString());
            EXPECT_TRUE(inside(row.edit));
            EXPECT_TRUE(inside(row.remove));
            EXPECT_TRUE(inside(row.toggle));
            EXPECT_EQ(row.term->toolTip(), row.term->text());  // whole in its tip
        }
        for (const QWidget* widget : page->findChildren<QWidget*>()) {
            // Hidden widgets may keep a stale width, and separate windows are not laid out in the
            // page, so both are left out.
            if (widget->isVisibleTo(page.get()) && !widget->isWindow()) {
                EXPECT_LE(widget->width(), size.width()) << uitest::describe(*widget);
            }
        }
        // Comparing with an empty list, instead of checking a flag, makes a failure print the
        // problems found.
        EXPECT_EQ(uitest::fitProblems(*page), std::vector<std::string>{});
    }
}

}  // namespace vocabulary_page_tests
