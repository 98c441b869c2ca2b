#include "talvero/ui/ScreenshotCatalog.h"
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <set>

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
