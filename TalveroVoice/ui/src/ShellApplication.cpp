#include "talvero/ui/ShellApplication.h"

#include "talvero/NotificationCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/MenuModel.h"
#include "talvero/pages/RootModel.h"
#include "talvero/ui/MainWindow.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include "ShellText.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace talvero::ui {

namespace kit = talvero::uikit;

MenuBarContent::MenuBarContent(const ShellContext& context, std::function<void()> openMainWindow, QObject* parent)
    : QObject(parent), context_(context), openMainWindow_(std::move(openMainWindow)), menu_(new QMenu) {
    connect(menu_, &QMenu::aboutToShow, this, &MenuBarContent::rebuild);
    subscriptions_.push_back(context_.notifications->observe(notification::openWindow, [this] { openMainWindow_(); }));
    if (context_.state) {
        subscriptions_.push_back(context_.state->observe([this](const RecordingState&) { rebuild(); }));
    }
    if (context_.isLiveListening) {
        subscriptions_.push_back(context_.isLiveListening->observe([this](const bool&) { rebuild(); }));
    }
    if (context_.liveStatus) {
        subscriptions_.push_back(context_.liveStatus->observe([this](const std::string&) { rebuild(); }));
    }
    rebuild();
}

MenuBarContent::~MenuBarContent() { delete menu_; }

void MenuBarContent::rebuild() {
    const auto state = context_.state ? context_.state->get().kind : RecordingState::Kind::idle;
    const bool listening = context_.isLiveListening && context_.isLiveListening->get();
    menu_->clear();
    QAction* first = menu_->addAction(shellString(pages::dictationItemLabel(state, pages::MenuKind::tray)));
    connect(first, &QAction::triggered, this, [this, state] { pages::performDictationItem(state, context_.operations); });
    QAction* cancel = menu_->addAction("Cancel Recording");
    cancel->setEnabled(pages::cancelRecordingEnabled(state));
    connect(cancel, &QAction::triggered, this, [this] { pages::callIfSet(context_.operations.cancelDictation); });
    menu_->addSeparator();
    QAction* live = menu_->addAction(shellString(pages::liveItemLabel(listening)));
    connect(live, &QAction::triggered, this,
            [this, listening] { pages::performLiveItem(listening, *context_.settings, context_.operations); });
    QAction* status = menu_->addAction(
        QString::fromStdString(pages::liveStatusLine(listening, context_.liveStatus ? context_.liveStatus->get() : "")));
    status->setEnabled(false);
    menu_->addSeparator();
    QAction* open = menu_->addAction("Open Talvero Vurer");
    connect(open, &QAction::triggered, this, [this] { openMainWindow_(); });
    QAction* quit = menu_->addAction("Quit Talvero Vurer");
    connect(quit, &QAction::triggered, this, [this] { pages::callIfSet(context_.operations.quit); });
}

ShellApplication::ShellApplication(ShellContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)),
      content_(new MenuBarContent(context_, [this] { openMainWindow(); }, this)) {
    subscriptions_.push_back(context_.settings->showMenuBarIcon.observe([this](const bool&) { updateTray(); }));
    if (context_.isLiveListening) {
        subscriptions_.push_back(context_.isLiveListening->observe([this](const bool&) { updateTray(); }));
    }
    updateTray();
}

MainWindow* ShellApplication::window() const { return window_.data(); }

ShellApplication::~ShellApplication() {
    if (window_) delete window_.data();
}

void ShellApplication::openMainWindow() {
    if (!window_) window_ = new MainWindow(context_);
    window_->present();
}

void ShellApplication::handleSecondLaunch() {
    if (window_ && window_->isVisible()) {
        openMainWindow();
        return;
    }
    context_.notifications->post(notification::openWindow);
}

void ShellApplication::applicationBecameActive() {
    if (window_) window_->root().applicationDidBecomeActive();
    context_.notifications->post(notification::applicationDidBecomeActive);
}

void ShellApplication::updateTray() {
    const bool wanted = context_.settings->showMenuBarIcon.get() && QSystemTrayIcon::isSystemTrayAvailable();
    if (!wanted) {
        delete tray_;
        tray_ = nullptr;
        return;
    }
    if (!tray_) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setToolTip("Talvero Vurer");
        tray_->setContextMenu(content_->menu());
        // Either click opens the menu.
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick) {
                content_->menu()->popup(QCursor::pos());
            }
        });
    }
    const bool listening = context_.isLiveListening && context_.isLiveListening->get();
    const QImage image = kit::symbolImage(listening ? "waveform.badge.mic" : "waveform", kit::Palette::ink(), 64);
    tray_->setIcon(QIcon(QPixmap::fromImage(image)));
    tray_->show();
}

}  // namespace talvero::ui
