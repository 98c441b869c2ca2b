/*
 * Brings the application up step by step, runs its event loop and returns that loop's status. The
 * order carries the logic: the platform is chosen before Qt starts, a running instance is asked
 * before anything heavy is loaded, and the appearance is settled before the first window. Later
 * objects refer to earlier ones, all of them locals, so the order of declaration is also the order
 * of lifetimes.
 */
#include "RunApplication.h"

#include "AppDelegate.h"
#include "ApplicationCore.h"

#include "talvero/desktop/QuitSignals.h"
#include "talvero/pages/LaunchArguments.h"
#include "talvero/pages/ShellOperations.h"
#include "talvero/ui/ShellApplication.h"
#include "talvero/ui/SingleInstanceGuard.h"
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/ApplicationAppearance.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Haptics.h"
#include "talvero/uikit/Motion.h"
#include "talvero/uikit/MotionPreference.h"
#include "talvero/uikit/SystemColorScheme.h"
#include "talvero/HapticFeedback.h"
#include "talvero/SettingsStore.h"

#include <QApplication>

#include <cstdio>

namespace talvero::app {

int runApplication(int argc, char** argv) {
    namespace kit = talvero::uikit;
    // The floating panels need X11 placement: XWayland when the session offers it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY")) {
        // Qt picks its platform while QApplication is constructed, so this cannot move below it.
        // With WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 the result is xcb; without DISPLAY, or
        // with a platform already set by the user, nothing changes.
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Talvero Vurer");
    QApplication::setDesktopFileName("com.talvero.voice");
    // Closing the main window must leave the tray and the dictation core running.
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<std::string> arguments;
    // Copied after QApplication has removed the options it recognises from argc and argv, so the
    // section lookup does not meet Qt's own.
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    talvero::ui::SingleInstanceGuard guard;
    // The running one shows the page this start asks for.
    const auto section = talvero::pages::askedSection(arguments);
    if (const auto unknown = talvero::pages::unknownSection(arguments)) {
        std::fprintf(stderr, "talvero-voice: %s\n", talvero::pages::unknownSectionMessage(*unknown).c_str());
    }
    const QString asked = section ? QString::fromUtf8(talvero::rawValue(*section).data(),
                                                      static_cast<qsizetype>(talvero::rawValue(*section).size()))
                                  : QString();
    // Comes before listen() and the store reads, so a second launch leaves without opening the
    // transcript store.
    if (guard.notifyRunningInstance(1000, asked)) return 0;
    if (!guard.listen()) {
        std::fprintf(stderr, "talvero-voice: another launch will not find this one (%s)\n",
                     qPrintable(guard.errorString()));
    }
    talvero::app::StartupReads reads = talvero::app::startStartupReads();

    kit::registerKitFonts();
    kit::SystemColorScheme scheme(kit::portalDesktopSettings(), kit::appearanceArgument(QApplication::arguments()));
    // The provider refers to the local `scheme`, so it is usable only while this function runs.
    kit::setSystemSchemeProvider([&scheme] { return scheme.current(); });
    kit::MotionPreference motion(kit::portalDesktopSettings());
    // Set by hand once, because the connection below only brings later changes.
    kit::Motion::setReduceMotion(motion.reduceMotion());
    QObject::connect(&motion, &kit::MotionPreference::changed, [](bool reduce) { kit::Motion::setReduceMotion(reduce); });
    // One performer for widgets and view models: the core's, behind the setting.
    kit::Haptics::setPerformer([](kit::HapticPattern pattern) { talvero::HapticFeedback::shared().perform(pattern); });

    // Takes over the futures; `reads` has nothing left to wait on afterwards.
    talvero::app::ApplicationCore core(arguments, std::move(reads));
    const talvero::ui::ShellContext context = core.shellContext();
    // The cast carries the bare number across, so the setting's values and kit::AppearanceMode
    // must stay numbered alike.
    kit::setCurrentAppearanceMode(static_cast<kit::AppearanceMode>(context.settings->appearance()));
    kit::applyApplicationAppearance(kit::currentAppearanceMode(), scheme.current());

    // Before the windows hear of it: their rebuilt views draw in the new palette.
    const auto appearance = context.appearanceVersion->observe([&context, &scheme](const int&) {
        // The observed number only says that something changed; the mode itself is read afresh
        // from the settings.
        kit::setCurrentAppearanceMode(static_cast<kit::AppearanceMode>(context.settings->appearance()));
        kit::applyApplicationAppearance(kit::currentAppearanceMode(), scheme.current());
    });
    talvero::ui::ShellApplication shell(context);
    talvero::app::AppDelegate delegate(core, shell, guard, scheme);
    // The session ending (logout, Ctrl+C, a closed terminal) quits as the Quit command does.
    talvero::desktop::QuitSignals quitSignals([&context] { talvero::pages::callIfSet(context.operations.quit); });
    shell.openMainWindow();
    const int status = QApplication::exec();
    // Has to run between the end of the loop and the return, where `quitSignals` is the first of
    // these objects to be destroyed.
    quitSignals.absorbUntilExit();
    return status;
}

}  // namespace talvero::app
