// Grabs every view of the screenshot catalogue in light and dark, as
// <name>-light.png and <name>-dark.png in the folder given (default
// build/screenshots). Not a test: a way to look the views over.
#include "talvero/ui/ScreenshotCatalog.h"
#include "talvero/uikit/ApplicationAppearance.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    namespace kit = talvero::uikit;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("build/screenshots");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    if (!kit::registerKitFonts()) std::fprintf(stderr, "screenshots: some typefaces did not register\n");
    // Still pictures: every animation at its resting state.
    kit::Motion::setAnimationsEnabled(false);

    int failures = 0;
    for (const auto mode : {kit::AppearanceMode::light, kit::AppearanceMode::dark}) {
        const QString suffix = mode == kit::AppearanceMode::light ? "light" : "dark";
        kit::setCurrentAppearanceMode(mode);
        kit::applyApplicationAppearance(mode, kit::ColorScheme::light);
        for (const auto& shot : talvero::ui::screenshotCatalog()) {
            std::unique_ptr<QWidget> view(shot.make());
            view->resize(shot.size);
            view->show();
            // A few turns: what a page learns as it appears (today's numbers)
            // resizes its rows only on the next turn.
            for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
            const QString path = QDir(folder).filePath(shot.name + "-" + suffix + ".png");
            if (view->grab().save(path)) {
                std::printf("%s\n", qPrintable(path));
            } else {
                std::fprintf(stderr, "screenshots: could not write %s\n", qPrintable(path));
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
