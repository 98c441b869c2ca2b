#include "talvero/ui/ScreenshotCatalog.h"
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"

#include "FitCheck.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

class UiTestEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        talvero::uikit::registerKitFonts();
        talvero::uikit::Motion::setAnimationsEnabled(false);
    }
};

[[maybe_unused]] const auto* const kUiTestEnvironment = ::testing::AddGlobalTestEnvironment(new UiTestEnvironment);

}  // namespace

namespace {

int shownTexts(QWidget& root) {
    int count = 0;
    for (const QLabel* label : root.findChildren<QLabel*>()) count += label->isVisible() && !label->text().isEmpty();
    return count;
}

}  // namespace

// Every view builds and draws in both modes and shows its texts whole, none
// wider than its view: the window shots (the pages as the application
// builds them, at the window's first size and its smallest), the narrow
// shots (each page at full length in the smallest window's width) and every
// sheet, capsule and guide step.
TEST(ScreenshotCatalogTest, EveryViewDrawsInBothModesAndShowsItsTextsWhole) {
    std::set<QString> names;
    int windows = 0;
    int narrow = 0;
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        EXPECT_TRUE(names.insert(shot.name).second) << shot.name.toStdString();
        const bool isWindow = shot.name.startsWith("window-");
        windows += isWindow;
        narrow += shot.name.endsWith("-narrow");
        SCOPED_TRACE(shot.name.toStdString());
        for (auto mode : {talvero::uikit::AppearanceMode::light, talvero::uikit::AppearanceMode::dark}) {
            talvero::uikit::setCurrentAppearanceMode(mode);
            std::unique_ptr<QWidget> view(shot.make());
            view->resize(shot.size);
            view->show();
            // A few turns: what a page learns as it appears resizes its rows on the next.
            for (int i = 0; i < 4; ++i) QApplication::processEvents();
            EXPECT_EQ(view->size(), shot.size);
            const QImage image = view->grab().toImage();
            EXPECT_EQ(image.size(), shot.size * view->devicePixelRatioF());
            // Every label the view shows is plain text.
            for (const QLabel* label : view->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
            if (isWindow) {
                auto* window = qobject_cast<QMainWindow*>(view.get());
                ASSERT_NE(window, nullptr);
                // More than the page title: the page shows its content (the
                // calendar's connect card alone holds two lines).
                QWidget* page = window->centralWidget()->layout()->itemAt(1)->widget();
                ASSERT_NE(page, nullptr);
                EXPECT_GT(shownTexts(*page), shot.name.startsWith("window-calendar-connect") ? 2 : 3);
            }
            const auto problems = uitest::fitProblems(*view);
            EXPECT_TRUE(problems.empty()) << problems.size() << " cut, first: " << problems.front();
            const auto sideways = uitest::sidewaysProblems(*view);
            EXPECT_TRUE(sideways.empty()) << sideways.size() << " wider than the view, first: " << sideways.front();
        }
    }
    EXPECT_EQ(windows, 67);
    EXPECT_EQ(narrow, 15);
    talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
}

// The window may take any size from its smallest up: every page shows its
// texts whole at sizes across that range, the window resized in place, no
// page is wider than its view (nothing scrolls sideways), and no card grows
// past what it holds in a tall window. In each theme: their typefaces are
// the same, but a theme change builds every page anew.
TEST(ScreenshotCatalogTest, EveryPageShowsItsTextsWholeAtEveryWindowSize) {
    // 784x552: what an 800x600 screen holds inside a window manager's frame.
    const QSize sizes[] = {{784, 552},  {860, 600},  {940, 640},  {1000, 700}, {1080, 720},  {1200, 800},
                           {1366, 768}, {1600, 900}, {1920, 1080}, {940, 1080}, {784, 1080}};
    int pages = 0;
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        if (!shot.name.startsWith("window-") || shot.name.endsWith("-minimum")) continue;
        ++pages;
        for (auto mode : {talvero::uikit::AppearanceMode::light, talvero::uikit::AppearanceMode::cream,
                          talvero::uikit::AppearanceMode::dark}) {
            talvero::uikit::setCurrentAppearanceMode(mode);
            std::unique_ptr<QWidget> window(shot.make());
            window->show();
            for (const QSize size : sizes) {
                SCOPED_TRACE(shot.name.toStdString() + " at " + std::to_string(size.width()) + "x" +
                             std::to_string(size.height()));
                // As the window does on a screen too small for its usual minimum.
                window->setMinimumSize(window->minimumSize().boundedTo(size));
                window->resize(size);
                for (int i = 0; i < 4; ++i) QApplication::processEvents();
                ASSERT_EQ(window->size(), size);
                const auto problems = uitest::fitProblems(*window);
                EXPECT_TRUE(problems.empty()) << problems.size() << " cut, first: " << problems.front();
                const auto sideways = uitest::sidewaysProblems(*window);
                EXPECT_TRUE(sideways.empty()) << sideways.size() << " wider than the view, first: " << sideways.front();
                const auto stretched = uitest::stretchedCards(*window);
                EXPECT_TRUE(stretched.empty()) << stretched.size() << " stretched, first: " << stretched.front();
            }
        }
    }
    EXPECT_EQ(pages, 34);
    talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
}
