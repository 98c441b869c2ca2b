// Every view of the screenshot catalog, drawn: it names this desktop's keys
// and places, and every symbol it draws is in the kit's table.

#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/ScreenshotCatalog.h"
#include "talvero/ui/StatusHUDView.h"
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/ApplicationAppearance.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Symbols.h"

#include "AccessibleControls.h"
#include "ScreenTexts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

TEST(ScreenWordingTest, EveryViewNamesThisDesktopsKeysAndDrawsKnownSymbols) {
    talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        std::unique_ptr<QWidget> view(shot.make());
        view->resize(shot.size);
        view->show();
        QApplication::processEvents();
        view->grab();
        EXPECT_EQ(uitest::foreignTexts(*view).join(" | ").toStdString(), "") << shot.name.toStdString();
    }
    QStringList unknown = talvero::uikit::unknownSymbolsDrawn();
    unknown.removeAll("no.such.symbol");  // the kit sheet shows the placeholder on purpose
    EXPECT_EQ(unknown.join(" ").toStdString(), "");
}

// Every button a screen reader reaches in every view is named by what it
// does, never by the name of the symbol it draws.
TEST(ScreenWordingTest, EveryButtonOfEveryViewIsNamedByWhatItDoes) {
    talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
    int buttons = 0;
    QStringList wrong;
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        std::unique_ptr<QWidget> view(shot.make());
        view->resize(shot.size);
        view->show();
        QApplication::processEvents();
        auto found = view->findChildren<QAbstractButton*>();
        if (auto* button = qobject_cast<QAbstractButton*>(view.get())) found.push_back(button);
        for (QAbstractButton* button : found) {
            if (!button->isVisibleTo(view.get())) continue;
            ++buttons;
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
            const QString name = read ? read->text(QAccessible::Name).trimmed() : QString();
            if (talvero::uikit::findSymbol(name) != nullptr) {
                wrong << shot.name + ": \"" + name + "\" (" + button->metaObject()->className() + ")";
            }
        }
    }
    EXPECT_GT(buttons, 0);
    EXPECT_EQ(wrong.join("\n").toStdString(), "");
}

// Every control of every view (the pages, the sidebar, the guide, the
// sheets), as a screen reader or a test robot reaches it: in the
// accessibility tree, as a control, named, and pressable where it is pressed.
TEST(ScreenWordingTest, EveryControlOfEveryViewIsInTheAccessibilityTreeWithAName) {
    talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
    QStringList faults;
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        std::unique_ptr<QWidget> view(shot.make());
        view->resize(shot.size);
        view->show();
        QApplication::processEvents();
        for (const QString& fault : uitest::accessibilityFaults(*view)) faults << shot.name + ": " + fault;
    }
    faults.removeDuplicates();
    EXPECT_EQ(faults.join("\n").toStdString(), "");
}

// Every banner of every view, and the status capsule's refusal, is an alert
// a screen reader says as it shows, in the words it shows.
TEST(ScreenWordingTest, EveryBannerAndRefusalOfEveryViewIsAnAlert) {
    talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
    int notices = 0;
    QStringList unsaid;
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        std::unique_ptr<QWidget> view(shot.make());
        view->resize(shot.size);
        view->show();
        QApplication::processEvents();
        for (auto* banner : view->findChildren<talvero::ui::ErrorBanner*>()) {
            ++notices;
            if (!uitest::isAlertSaying(banner, banner->message())) unsaid << shot.name + ": " + banner->message();
        }
        for (auto* status : view->findChildren<talvero::ui::StatusHUDView*>()) {
            if (status->symbol() != "exclamationmark") continue;
            ++notices;
            if (!uitest::isAlertSaying(status, status->text())) unsaid << shot.name + ": " + status->text();
        }
    }
    EXPECT_GT(notices, 0);
    EXPECT_EQ(unsaid.join("\n").toStdString(), "");
}

// Tab leaves every text field of every view for the next control and types
// nothing into it, so the keyboard alone reaches what follows the field.
TEST(ScreenWordingTest, TabLeavesEveryTextFieldOfEveryView) {
    talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
    int fields = 0;
    QStringList trapped;
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        std::unique_ptr<QWidget> view(shot.make());
        view->resize(shot.size);
        view->show();
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get())) continue;
        for (auto* field : view->findChildren<QPlainTextEdit*>()) {
            if (!field->isVisibleTo(view.get()) || !field->isEnabled() || field->isReadOnly()) continue;
            ++fields;
            const QString before = field->toPlainText();
            field->setFocus(Qt::TabFocusReason);
            QTest::keyClick(field, Qt::Key_Tab);
            const QString name = shot.name + ": " + field->accessibleName();
            if (QApplication::focusWidget() == field) trapped << name + " keeps the focus";
            if (field->toPlainText() != before) trapped << name + " took the Tab as text";
        }
    }
    EXPECT_GT(fields, 0);
    EXPECT_EQ(trapped.join("\n").toStdString(), "");
}

// Every menu and drop-down list a view opens (a settings choice, the sound
// drop-down, the microphone's, a model row's, History's filters, the tray's)
// draws its items in the kit's body typeface, as the face that opens it does.
TEST(ScreenWordingTest, EveryMenuOfEveryViewIsInTheKitsTypeface) {
    talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
    talvero::uikit::applyApplicationAppearance(talvero::uikit::AppearanceMode::light,
                                               talvero::uikit::ColorScheme::light);
    const QString family = talvero::uikit::kitFontFamily(talvero::uikit::Typeface::body,
                                                         talvero::uikit::FontWeight::regular);
    int menus = 0;
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        std::unique_ptr<QWidget> view(shot.make());
        view->resize(shot.size);
        view->show();
        QApplication::processEvents();
        auto found = view->findChildren<QMenu*>();
        if (auto* menu = qobject_cast<QMenu*>(view.get())) found.push_back(menu);
        for (QMenu* menu : found) {
            if (menu->actions().isEmpty()) continue;
            ++menus;
            EXPECT_EQ(menu->font().family().toStdString(), family.toStdString())
                << shot.name.toStdString() << ": " << menu->actions().front()->text().toStdString();
        }
    }
    EXPECT_GT(menus, 0);
}

