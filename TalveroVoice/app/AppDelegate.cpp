#include "AppDelegate.h"

#include "ApplicationCore.h"

#include "talvero/ui/ShellApplication.h"
#include "talvero/ui/SingleInstanceGuard.h"
#include "talvero/uikit/SystemColorScheme.h"

#include <QGuiApplication>

namespace talvero::app {

AppDelegate::AppDelegate(ApplicationCore& core, ui::ShellApplication& shell, ui::SingleInstanceGuard& guard,
                         uikit::SystemColorScheme& scheme, QObject* parent)
    : QObject(parent) {
    // Reopen: the window comes back, or to the front when it is open.
    QObject::connect(&guard, &ui::SingleInstanceGuard::openRequested, &shell,
                     &ui::ShellApplication::handleSecondLaunch);
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &shell, [&shell](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) shell.applicationBecameActive();
    });
    // In system mode the core bumps its appearance version, and main's
    // observer of it re-applies the palette; a chosen mode ignores the change.
    QObject::connect(&scheme, &uikit::SystemColorScheme::changed, this,
                     [&core](uikit::ColorScheme) { core.systemAppearanceChanged(); });
}

}  // namespace talvero::app
