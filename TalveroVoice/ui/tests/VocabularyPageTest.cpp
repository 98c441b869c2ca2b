#include "talvero/ui/VocabularyPage.h"

#include "ToggleSwitch.h"
#include "TranscriptFixtures.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/TextLabel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace vocabulary_page_tests {

using talvero::ui::VocabularyPage;

void settleVocabulary() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class VocabularyPageTest : public ::testing::Test {
protected:
    VocabularyPageTest() {
        talvero::ui::PageServices services;
        services.context = &store.context();
        services.dates = {"en_US", "Europe/Berlin", [this] { return tvtest::berlinTime(0, 10, minute++); }};
        page = std::make_unique<VocabularyPage>(services);
    }

    void type(QLineEdit* field, const QString& text) {
        field->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Delete);
        } else {
            QTest::keyClicks(field, text);
        }
    }
    void add(const QString& term, const QString& replacement) {
        type(page->parts().newTerm, term);
        type(page->parts().newReplacement, replacement);
        page->parts().add->click();
        settleVocabulary();
    }
    std::vector<QString> shownTerms() {
        std::vector<QString> terms;
        for (const auto& row : page->parts().rows) terms.push_back(row.term->text());
        return terms;
    }

    tvtest::TranscriptFixtureStore store;
    int minute = 0;
    std::unique_ptr<VocabularyPage> page;
};

TEST_F(VocabularyPageTest, AddListSearchAndCounts) {
    const auto& parts = page->parts();
    EXPECT_EQ(parts.countPill->text(), "0 TERMS");
    EXPECT_FALSE(parts.emptyCard->isHidden());
    EXPECT_TRUE(parts.listCard->isHidden());
    EXPECT_FALSE(parts.add->isEnabled());
    type(parts.newTerm, "   ");
    EXPECT_FALSE(parts.add->isEnabled());

    add("  Talvero ", "talvero ");
    add("Maren", "");
    EXPECT_TRUE(parts.newTerm->text().isEmpty());
    EXPECT_EQ(parts.countPill->text(), "2 TERMS");
    EXPECT_TRUE(parts.emptyCard->isHidden());
    EXPECT_EQ(shownTerms(), (std::vector<QString>{"Maren", "Talvero"}));
    EXPECT_EQ(parts.rows[0].detail->text(), "casing only");
    EXPECT_EQ(parts.rows[1].detail->text(), "talvero");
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

    page->parts().rows[0].remove->click();
    settleVocabulary();
    EXPECT_EQ(page->parts().countPill->text(), "1 TERM");
    EXPECT_EQ(store.context().vocabularyEntries().size(), 1u);
}

}  // namespace vocabulary_page_tests
