#pragma once
// The application's shell: the tray menu (its content listens for
// "talvero.open.window" for the life of the application), the tray icon
// while "showMenuBarIcon" is on and a tray exists, in whichever kind of tray
// is there now (followed while running: a tray that starts later, restarts
// or is replaced by one of the other kind gets the icon), and the main
// window, made anew when asked for after it was closed; Ctrl+Q quits from
// any of its windows. Main thread only.

#include "talvero/ui/ShellContext.h"
#include "talvero/ui/TrayPresence.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace platform {
class Subscription;
}

namespace talvero::ui {

class MainWindow;
class QtTrayAnswer;
class QuitKey;
class StatusNotifierIcon;
class TrayMenuClicks;

// The tray menu's items, rebuilt from the core's state each time it opens.
class MenuBarContent : public QObject {
    Q_OBJECT
public:
    MenuBarContent(const ShellContext& context, std::function<void()> openMainWindow, QObject* parent = nullptr);
    ~MenuBarContent() override;
    QMenu* menu() const { return menu_; }
    // Makes the items once, then sets their texts and states from the current state.
    void rebuild();
    void openMainWindow() const { openMainWindow_(); }

private:
    ShellContext context_;
    std::function<void()> openMainWindow_;
    QMenu* menu_;
    std::vector<platform::Subscription> subscriptions_;
};

class ShellApplication : public QObject {
    Q_OBJECT
public:
    // `tray`: where trays are looked for; null: this desktop's (TrayPresence::forThisDesktop).
    explicit ShellApplication(ShellContext context, std::unique_ptr<TrayPresence> tray = nullptr,
                              QObject* parent = nullptr);
    ~ShellApplication() override;

    // The main window, or null when none is open.
    MainWindow* window() const;
    MenuBarContent& menuContent() const { return *content_; }
    // Shows the main window (a new one when none is open), raised and active.
    void openMainWindow();
    // A second launch: raise the visible window, or with none ask for one;
    // on `section` (a section's raw value) when it names one.
    void handleSecondLaunch(const QString& section = {});
    // The application became active.
    void applicationBecameActive();

private:
    // `anew`: the tray changed, so an icon shown in the one before is made again.
    void updateTray(bool anew);

    ShellContext context_;
    QPointer<MainWindow> window_;
    MenuBarContent* content_;
    std::unique_ptr<TrayPresence> presence_;
    QSystemTrayIcon* tray_ = nullptr;        // in an XEmbed tray
    StatusNotifierIcon* item_ = nullptr;     // for a StatusNotifierItem host
    std::string trayTold_;                   // what the log said of the tray last
    TrayMenuClicks* menuClicks_;
    QuitKey* quitKey_;
    QtTrayAnswer* qtTray_;
    std::vector<platform::Subscription> subscriptions_;
};

// Ends the application: leaves every event loop, a dialog's included,
// without asking the windows first, so a window that refuses a user's close
// (the guide) cannot keep the application running. aboutToQuit is still
// emitted as the main loop returns.
void quitApplication();

}  // namespace talvero::ui
