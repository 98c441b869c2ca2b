#include "talvero/ui/ShellApplication.h"

#include "talvero/ModelStore.h"
#include "talvero/NotificationCenter.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/LiveStartNotice.h"
#include "talvero/pages/MenuModel.h"
#include "talvero/pages/MicrophoneTexts.h"
#include "talvero/pages/RootModel.h"
#include "talvero/ui/MainWindow.h"
#include "talvero/ui/TrayPresence.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include "QtTrayAnswer.h"
#include "QuitKey.h"
#include "ShellText.h"
#include "StatusNotifierIcon.h"
#include "TrayMenuClicks.h"

#include "ombrisonic/foundation/AppLogger.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace talvero::ui {

namespace kit = talvero::uikit;

MenuBarContent::MenuBarContent(const ShellContext& context, std::function<void()> openMainWindow, QObject* parent)
    : QObject(parent), context_(context), openMainWindow_(std::move(openMainWindow)), menu_(new QMenu) {
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        // The microphone's line says what the sound server answers as the menu opens.
        if (context_.permissions) context_.permissions->refreshStatuses();
        rebuild();
    });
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
    if (context_.liveStartProblem) {
        subscriptions_.push_back(
            context_.liveStartProblem->observe([this](const std::optional<LiveStartProblem>&) { rebuild(); }));
    }
    if (context_.models) {
        subscriptions_.push_back(context_.models->installedIDs.observe([this](const std::set<std::string>&) { rebuild(); }));
    }
    if (context_.permissions) {
        subscriptions_.push_back(
            context_.permissions->microphone.observe([this](const PermissionsCenter::MicrophoneState&) { rebuild(); }));
    }
    rebuild();
}

MenuBarContent::~MenuBarContent() { delete menu_; }

void MenuBarContent::rebuild() {
    const auto state = context_.state ? context_.state->get().kind : RecordingState::Kind::idle;
    const bool listening = context_.isLiveListening && context_.isLiveListening->get();
    // The items are made once and changed in place: a panel that shows the
    // menu over D-Bus follows changed items, not a menu emptied and refilled.
    if (menu_->actions().isEmpty()) {
        QAction* first = menu_->addAction(QString());
        connect(first, &QAction::triggered, this, [this] {
            pages::performDictationItem(context_.state ? context_.state->get().kind : RecordingState::Kind::idle,
                                        context_.operations);
        });
        QAction* cancel = menu_->addAction("Cancel Recording");
        connect(cancel, &QAction::triggered, this, [this] { pages::callIfSet(context_.operations.cancelDictation); });
        menu_->addSeparator();
        QAction* live = menu_->addAction(QString());
        connect(live, &QAction::triggered, this, [this] {
            pages::performLiveItem(context_.isLiveListening && context_.isLiveListening->get(), *context_.settings,
                                   context_.operations);
        });
        menu_->addAction(QString())->setEnabled(false);  // the live status line
        menu_->addAction(QString())->setEnabled(false);  // the microphone line
        menu_->addSeparator();
        QAction* open = menu_->addAction("Open Talvero Vurer");
        connect(open, &QAction::triggered, this, [this] { openMainWindow_(); });
        QAction* quit = menu_->addAction("Quit Talvero Vurer");
        connect(quit, &QAction::triggered, this, [this] { pages::callIfSet(context_.operations.quit); });
    }
    const auto actions = menu_->actions();
    actions[0]->setText(shellString(pages::dictationItemLabel(state, pages::MenuKind::tray)));
    actions[1]->setEnabled(pages::cancelRecordingEnabled(state));
    actions[3]->setText(shellString(pages::liveItemLabel(listening)));
    std::optional<pages::LiveStartNotice> notice;
    if (context_.liveStartProblem && context_.models) {
        const auto* permissions = context_.permissions;
        notice = pages::liveStartNotice(
            listening, context_.liveStartProblem->get(), pages::selectedModelInstalled(*context_.settings, *context_.models),
            permissions ? permissions->microphone.get() : PermissionsCenter::MicrophoneState::notDetermined,
            permissions && permissions->canOpenSoundSettings());
    }
    actions[4]->setText(QString::fromStdString(
        pages::liveStatusLine(listening, context_.liveStatus ? context_.liveStatus->get() : "", notice)));
    // The microphone as every other place tells it: what a dictation would find.
    const auto microphone =
        context_.permissions ? context_.permissions->microphone.get() : PermissionsCenter::MicrophoneState::notDetermined;
    actions[5]->setText(QString::fromStdString(
        pages::microphoneHelp(microphone, context_.permissions && context_.permissions->canOpenSoundSettings()).status));
}

ShellApplication::ShellApplication(ShellContext context, std::unique_ptr<TrayPresence> tray, QObject* parent)
    : QObject(parent), context_(std::move(context)),
      content_(new MenuBarContent(context_, [this] { openMainWindow(); }, this)),
      presence_(tray ? std::move(tray) : TrayPresence::forThisDesktop()),
      menuClicks_(new TrayMenuClicks(content_->menu(), this)),
      quitKey_(new QuitKey([this] { pages::callIfSet(context_.operations.quit); }, this)),
      qtTray_(new QtTrayAnswer([this] { updateTray(false); }, this)) {
    connect(presence_.get(), &TrayPresence::changed, this, [this] { updateTray(true); });
    subscriptions_.push_back(context_.settings->showMenuBarIcon.observe([this](const bool&) { updateTray(false); }));
    if (context_.isLiveListening) {
        subscriptions_.push_back(context_.isLiveListening->observe([this](const bool&) { updateTray(false); }));
    }
    if (context_.permissions) {
        subscriptions_.push_back(context_.permissions->microphone.observe(
            [this](const PermissionsCenter::MicrophoneState&) { updateTray(false); }));
    }
    updateTray(false);
}

MainWindow* ShellApplication::window() const { return window_.data(); }

ShellApplication::~ShellApplication() {
    if (window_) delete window_.data();
}

void ShellApplication::openMainWindow() {
    if (!window_) window_ = new MainWindow(context_);
    window_->present();
}

void ShellApplication::handleSecondLaunch(const QString& section) {
    const auto asked = appSectionFromRawValue(section.toStdString());
    if (window_ && window_->isVisible()) {
        if (asked) window_->root().setSelection(*asked);
        openMainWindow();
        return;
    }
    context_.notifications->post(notification::openWindow);
    if (asked && window_) window_->root().setSelection(*asked);
}

void ShellApplication::applicationBecameActive() {
    if (window_) window_->root().applicationDidBecomeActive();
    context_.notifications->post(notification::applicationDidBecomeActive);
}

void ShellApplication::updateTray(bool anew) {
    // A StatusNotifierItem host takes our own item; only an XEmbed tray is
    // left to Qt. Qt settles on D-Bus or XEmbed at its first answer for the
    // process, so it is asked only while no host is there: its answer is
    // then XEmbed for good, whichever trays come later. That first answer
    // waits on the bus's tray watcher, which may hang, so it is taken off
    // this thread.
    const bool host = presence_->statusNotifierHost() && presence_->bus();
    if (!host && presence_->xembedTray()) qtTray_->ask();
    const bool xembed =
        !host && presence_->xembedTray() && qtTray_->settled() && QSystemTrayIcon::isSystemTrayAvailable();
    if (context_.trayPresent) context_.trayPresent->set(host || xembed);
    // Once a change: the log then says why an icon did not show.
    const std::string told = host     ? "an item for the StatusNotifierItem host"
                             : xembed ? "an icon in the XEmbed tray"
                             : !presence_->xembedTray() ? "no tray to show the icon in"
                             : !qtTray_->settled()      ? "an XEmbed tray; Qt has not answered yet"
                                                        : "an XEmbed tray, which Qt does not see";
    if (told != trayTold_) ombrisonic::AppLogger("Tray").info("tray: " + told);
    trayTold_ = told;
    const bool shown = context_.settings->showMenuBarIcon.get();
    if (!shown || !xembed || anew) {
        delete tray_;
        tray_ = nullptr;
    }
    if (!shown || !host) {
        delete item_;
        item_ = nullptr;
    }
    if (!shown || (!host && !xembed)) return;
    const bool listening = context_.isLiveListening && context_.isLiveListening->get();
    const QImage image = kit::symbolImage(listening ? "waveform.badge.mic" : "waveform", kit::Palette::ink(), 64);
    const auto microphone =
        context_.permissions ? context_.permissions->microphone.get() : PermissionsCenter::MicrophoneState::notDetermined;
    const QString toolTip = QString::fromStdString(
        pages::microphoneTrayTooltip(microphone, context_.permissions && context_.permissions->canOpenSoundSettings()));
    if (host) {
        // One item for as long as a host is there: a new watcher is told of
        // the same item, so a click sent to the one it knows still lands.
        const bool made = !item_;
        if (made) {
            item_ = new StatusNotifierIcon(*presence_->bus(), this);
            connect(item_, &StatusNotifierIcon::clicked, this, [this] { menuClicks_->clicked(QRect()); });
        }
        item_->setIcon(image);
        item_->setToolTip(toolTip);
        if (made || anew) item_->registerWithWatcher();
        return;
    }
    if (!tray_) {
        tray_ = new QSystemTrayIcon(this);
        // No context menu for Qt: it would open it under the pointer, over
        // the icon, for the right button. Every button opens the menu beside
        // the icon, or closes it when open. A click soon after the one before
        // on the same spot (the menu chosen from meanwhile) comes as a double
        // click, and is a click all the same.
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context ||
                reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::MiddleClick) {
                menuClicks_->clicked(tray_->geometry());
            }
        });
    }
    tray_->setIcon(QIcon(QPixmap::fromImage(image)));
    tray_->setToolTip(toolTip);
    tray_->show();
}

void quitApplication() {
    // QCoreApplication::quit asks each window to close and gives up at the
    // first refusal; exit ends the loops whatever the windows say.
    QCoreApplication::exit(0);
}

}  // namespace talvero::ui
