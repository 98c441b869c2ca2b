// Talvero Vurer: wires the desktop's preferences into the kit and opens the
// window. The main window comes with the application shell; until then the
// window shows the visual kit.
#include "talvero/ui/KitSheet.h"
#include "talvero/uikit/ApplicationAppearance.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"
#include "talvero/uikit/MotionPreference.h"
#include "talvero/uikit/SystemColorScheme.h"

#include <QApplication>

int main(int argc, char** argv) {
    namespace kit = talvero::uikit;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Talvero Vurer");
    QApplication::setQuitOnLastWindowClosed(true);

    kit::registerKitFonts();
    kit::SystemColorScheme scheme(kit::portalDesktopSettings(), kit::appearanceArgument(QApplication::arguments()));
    kit::setSystemSchemeProvider([&scheme] { return scheme.current(); });
    kit::MotionPreference motion(kit::portalDesktopSettings());
    kit::Motion::setReduceMotion(motion.reduceMotion());
    QObject::connect(&motion, &kit::MotionPreference::changed, [](bool reduce) { kit::Motion::setReduceMotion(reduce); });
    kit::applyApplicationAppearance(kit::currentAppearanceMode(), scheme.current());
    QObject::connect(&scheme, &kit::SystemColorScheme::changed, [](kit::ColorScheme system) {
        kit::applyApplicationAppearance(kit::currentAppearanceMode(), system);
    });

    talvero::ui::KitSheet window;
    window.resize(1240, 900);
    window.show();
    return QApplication::exec();
}
