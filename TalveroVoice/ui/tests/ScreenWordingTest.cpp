// Every view of the screenshot catalog, drawn: it names this desktop's keys
// and places, and every symbol it draws is in the kit's table.

#include "talvero/ui/ScreenshotCatalog.h"
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/Symbols.h"

#include "ScreenTexts.h"

#include <QApplication>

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
