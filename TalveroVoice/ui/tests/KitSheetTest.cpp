#include "talvero/ui/ScreenshotCatalog.h"
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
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

TEST(ScreenshotCatalogTest, EveryViewBuildsAndDrawsInBothModes) {
    std::set<QString> names;
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        EXPECT_TRUE(names.insert(shot.name).second) << shot.name.toStdString();
        for (auto mode : {talvero::uikit::AppearanceMode::light, talvero::uikit::AppearanceMode::dark}) {
            talvero::uikit::setCurrentAppearanceMode(mode);
            std::unique_ptr<QWidget> view(shot.make());
            view->resize(shot.size);
            view->show();
            QApplication::processEvents();
            const QImage image = view->grab().toImage();
            EXPECT_EQ(image.size(), shot.size * view->devicePixelRatioF());
            // Every label the view shows is plain text.
            for (const QLabel* label : view->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
}

namespace {

// Where a widget is drawn outside its parent horizontally, unless the parent
// is a viewport that scrolls sideways (then the width is reachable).
std::vector<std::string> clippedWidgets(QWidget& root) {
    std::vector<std::string> clipped;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        QWidget* parent = widget->parentWidget();
        if (!widget->isVisible() || widget->isWindow() || !parent) continue;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
            area && area->viewport() == parent && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            continue;
        }
        const QRect box = widget->geometry();
        if (box.left() < 0 || box.right() > parent->width() - 1) {
            clipped.push_back(std::string(widget->metaObject()->className()) + " '" +
                              widget->objectName().toStdString() + "' " + std::to_string(box.left()) + ".." +
                              std::to_string(box.right()) + " in " + parent->metaObject()->className() + " " +
                              std::to_string(parent->width()));
        }
    }
    return clipped;
}

int shownTexts(QWidget& root) {
    int count = 0;
    for (const QLabel* label : root.findChildren<QLabel*>()) count += label->isVisible() && !label->text().isEmpty();
    return count;
}

}  // namespace

// The window shots are the pages as the application builds them, and no page
// is cut off on the right at the window's first size nor at its smallest
// (the narrow shots: each page at full length in the smallest window's width).
TEST(ScreenshotCatalogTest, EveryWindowShotShowsItsWholePage) {
    int windows = 0;
    int narrow = 0;
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        const bool isWindow = shot.name.startsWith("window-");
        if (!isWindow && !shot.name.endsWith("-narrow")) continue;
        SCOPED_TRACE(shot.name.toStdString());
        ++(isWindow ? windows : narrow);
        for (auto mode : {talvero::uikit::AppearanceMode::light, talvero::uikit::AppearanceMode::dark}) {
            talvero::uikit::setCurrentAppearanceMode(mode);
            std::unique_ptr<QWidget> view(shot.make());
            view->resize(shot.size);
            view->show();
            for (int i = 0; i < 4; ++i) QApplication::processEvents();
            EXPECT_EQ(view->size(), shot.size);
            if (isWindow) {
                auto* window = qobject_cast<QMainWindow*>(view.get());
                ASSERT_NE(window, nullptr);
                // More than the page title: the page shows its content.
                QWidget* page = window->centralWidget()->layout()->itemAt(1)->widget();
                ASSERT_NE(page, nullptr);
                EXPECT_GT(shownTexts(*page), 3);
            }
            const auto clipped = clippedWidgets(*view);
            EXPECT_TRUE(clipped.empty()) << clipped.size() << " clipped, first: " << (clipped.empty() ? "" : clipped.front());
        }
    }
    EXPECT_EQ(windows, 22);
    EXPECT_EQ(narrow, 13);
    talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
}
