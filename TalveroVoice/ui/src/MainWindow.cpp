#include "talvero/ui/MainWindow.h"

#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/AboutModel.h"
#include "talvero/pages/MenuModel.h"
#include "talvero/pages/OnboardingModel.h"
#include "talvero/pages/RootModel.h"
#include "talvero/pages/SidebarModel.h"
#include "talvero/ui/AboutView.h"
#include "talvero/ui/OnboardingView.h"
#include "talvero/ui/SidebarView.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/KeptFocus.h"
#include "talvero/uikit/PageHeader.h"
#include "talvero/uikit/RetiredWidget.h"
#include "talvero/NotificationCenter.h"

#include "DesktopActivation.h"
#include "ShellText.h"
#include "WindowFit.h"

#include <QAction>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace talvero::ui {

namespace kit = talvero::uikit;

namespace {

constexpr QSize kPreferredSize(1200, 800);
constexpr QSize kMinimumSize(940, 640);

}  // namespace

QWidget* makeShellPage(AppSection section, const ShellContext& context) {
    if (context.makePage) {
        if (QWidget* page = context.makePage(section)) return page;
    }
    if (section == AppSection::about && context.scheduler) {
        return new AboutView(new pages::AboutModel(*context.settings, *context.models, *context.scheduler,
                                                   context.operations));
    }
    // Not built yet: the page's title on the canvas.
    auto* page = new kit::FeatureScaffold(1160);
    page->addItem(new kit::PageHeader(std::nullopt, shellString(title(section)), std::nullopt));
    return page;
}

MainWindow::MainWindow(const ShellContext& context, QWidget* parent)
    : QMainWindow(parent),
      context_(context),
      root_(new pages::RootModel(context.arguments, *context.notifications, *context.settings, context.permissions,
                                 context.operations, this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Talvero Vurer");
    // Within the screen's free area with the title bar counted: a laptop's
    // 1366x768 or 1280x720 would otherwise cut off the sidebar's footer.
    QScreen* opensOn = screen();
    const WindowFit fit =
        opensOn ? fitWindow(kPreferredSize, kMinimumSize, opensOn->availableGeometry(), expectedFrame())
                : WindowFit{kPreferredSize, kMinimumSize};
    setMinimumSize(fit.minimum);
    resize(fit.size);
    auto* central = new QWidget;
    columns_ = new QHBoxLayout(central);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(0);
    setCentralWidget(central);
    buildMenus();
    rebuildColumns();

    connect(root_, &pages::RootModel::selectionChanged, this, &MainWindow::selectionChanged);
    connect(root_, &pages::RootModel::showOnboardingChanged, this, &MainWindow::updateOnboarding);
    if (context_.appearanceVersion) {
        subscriptions_.push_back(context_.appearanceVersion->observe([this](const int&) { rebuildColumns(); }));
    }
    if (context_.state) {
        subscriptions_.push_back(context_.state->observe([this](const RecordingState&) { updateMenus(); }));
    }
    if (context_.isLiveListening) {
        subscriptions_.push_back(context_.isLiveListening->observe([this](const bool&) { updateMenus(); }));
    }
    updateMenus();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    QAction* quit = file->addAction("Quit Talvero Vurer");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, [this] { pages::callIfSet(context_.operations.quit); });

    QMenu* dictation = menuBar()->addMenu("&Dictation");
    dictation_ = dictation->addAction("Start Dictation");
    dictation_->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_D));
    connect(dictation_, &QAction::triggered, this, [this] {
        pages::performDictationItem(context_.state ? context_.state->get().kind : RecordingState::Kind::idle,
                                    context_.operations);
    });
    cancel_ = dictation->addAction("Cancel Recording");
    // A window shortcut: it acts only while the item is enabled.
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancel_->setShortcutContext(Qt::WindowShortcut);
    connect(cancel_, &QAction::triggered, this, [this] { pages::callIfSet(context_.operations.cancelDictation); });
    dictation->addSeparator();
    live_ = dictation->addAction("Start Live Listening");
    live_->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_L));
    connect(live_, &QAction::triggered, this, [this] {
        pages::performLiveItem(context_.isLiveListening && context_.isLiveListening->get(), *context_.settings,
                               context_.operations);
    });
    dictation->addSeparator();
    QAction* models = dictation->addAction("Open Models");
    connect(models, &QAction::triggered, this, [this] { context_.notifications->post(notification::openModels); });
    QAction* guide = dictation->addAction("Welcome Guide");
    connect(guide, &QAction::triggered, this, [this] {
        NotificationCenter& center = *context_.notifications;
        center.post(notification::openOnboarding);
        center.post(notification::openWindow);
    });
}

void MainWindow::updateMenus() {
    const auto state = context_.state ? context_.state->get().kind : RecordingState::Kind::idle;
    const bool listening = context_.isLiveListening && context_.isLiveListening->get();
    dictation_->setText(shellString(pages::dictationItemLabel(state, pages::MenuKind::commands)));
    cancel_->setEnabled(pages::cancelRecordingEnabled(state));
    live_->setText(shellString(pages::liveItemLabel(listening)));
}

void MainWindow::rebuildColumns() {
    // New sidebar and page: their own state starts over; the selection and the sidebar's fold stay.
    // Hidden and out of the layout now: a deletion waits for the event loop,
    // and until then the old one would still be drawn.
    // The Tools group's fold is the user's: it stays as they left it.
    std::optional<bool> showTools;
    // The focus goes to the same place of the new sidebar or page: a theme
    // chosen from the keyboard leaves the user on the swatch they pressed.
    const auto sidebarFocus = kit::KeptFocus::within(sidebar_);
    const auto pageFocus = kit::KeptFocus::within(page_);
    if (sidebar_) {
        showTools = sidebar_->model().showTools();
        columns_->removeWidget(sidebar_);
        kit::retireWidget(sidebar_);
    }
    auto* sidebarModel = new pages::SidebarModel(*root_, *context_.settings, *context_.models);
    if (showTools) sidebarModel->keepFold(*showTools);
    sidebar_ = new SidebarView(sidebarModel);
    columns_->insertWidget(0, sidebar_);
    // Kept pages were drawn in the old appearance: they are made again.
    for (const auto& [section, page] : keptPages_) {
        if (page == page_) continue;
        kit::retireWidget(page);
    }
    if (page_) {
        columns_->removeWidget(page_);
        kit::retireWidget(page_);
        page_ = nullptr;
    }
    keptPages_.clear();
    showPage();
    if (sidebarFocus) sidebarFocus->restoreIn(sidebar_);
    if (pageFocus) pageFocus->restoreIn(page_);
}

void MainWindow::selectionChanged() {
    // The choice shows in the sidebar at once, however long the page takes.
    sidebar_->showSelection();
    sidebar_->repaint();
    showPage();
}

void MainWindow::showPage() {
    if (page_) {
        columns_->removeWidget(page_);
        const auto kept = std::find_if(keptPages_.begin(), keptPages_.end(),
                                       [this](const auto& entry) { return entry.second == page_; });
        if (kept != keptPages_.end()) {
            page_->hide();
        } else {
            kit::retireWidget(page_);
        }
    }
    const AppSection section = root_->selection();
    if (const auto kept = keptPages_.find(section); kept != keptPages_.end()) {
        page_ = kept->second;
        columns_->addWidget(page_, 1);
        page_->show();
        return;
    }
    page_ = makeShellPage(section, context_);
    columns_->addWidget(page_, 1);
    if (section == AppSection::home || section == AppSection::about) keptPages_[section] = page_;
}

void MainWindow::updateOnboarding() {
    if (root_->showOnboarding()) {
        if (onboarding_) return;
        auto* model = new pages::OnboardingModel(*context_.settings, *context_.permissions, *context_.models,
                                                 context_.operations, [this] { root_->finishOnboarding(); },
                                                 context_.hotkeys.lock());
        ShortcutRecorderServices recorder{context_.hotkeys, {}, context_.scheduler};
        if (PermissionsCenter* permissions = context_.permissions) {
            recorder.accessibilityTrusted = [permissions] { return permissions->accessibility.get(); };
        }
        onboarding_ = new OnboardingView(model, std::move(recorder), this);
        onboarding_->setAttribute(Qt::WA_DeleteOnClose);
        onboarding_->installEventFilter(this);
        onboarding_->open();
        raiseGuide();
    } else if (onboarding_) {
        OnboardingView* view = std::exchange(onboarding_, nullptr);
        view->close();
    }
}

void MainWindow::present() {
    // Shown, raised and activated, a minimised window would stay iconic: on
    // a desktop without a taskbar it could not be brought back at all.
    // First to the user's desktop: un-minimised or activated where it is, a
    // window manager takes the user to the window's desktop instead.
    moveToCurrentDesktop(this);
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    // A Wayland compositor focuses a new window itself. Asked as well, it hands
    // out a token at once whose activation comes whenever this process gets to
    // it: on a busy machine that took the focus from the window the user had
    // gone to meanwhile.
    const bool newOnWayland = !presented_ && QGuiApplication::platformName().startsWith("wayland");
    if (!newOnWayland) activateForUser(this);
    presented_ = true;
    raiseGuide();
}

void MainWindow::raiseGuide() {
    if (!onboarding_) return;
    // Queued: the guide opens while this window is still being shown, and a
    // desktop without a window manager stacks windows in the order they map,
    // so the guide is raised and focused once this window is up.
    QMetaObject::invokeMethod(
        onboarding_,
        [this, guide = onboarding_] {
            if (guide->isMinimized()) guide->setWindowState(guide->windowState() & ~Qt::WindowMinimized);
            placeGuide();
            activateForUser(guide);
        },
        Qt::QueuedConnection);
}

void MainWindow::placeGuide() {
    if (!onboarding_ || !onboarding_->isVisible() || isMinimized()) return;
    // Offscreen (screenshots, tests) there is no screen anyone sees.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QScreen* shown = screen();
    if (!shown) return;
    // Centred window on window: a manager frames a window and its dialog alike,
    // so their frames are centred too, framed yet or not, and with no manager.
    const QRect window = geometry();
    const QSize size = onboarding_->size();
    const QRect centred(window.x() + (window.width() - size.width()) / 2,
                        window.y() + (window.height() - size.height()) / 2, size.width(), size.height());
    const QMargins margins = frameMargins(onboarding_->frameGeometry(), onboarding_->geometry());
    const QPoint frameAt = placeInside(centred.marginsAdded(margins), shown->availableGeometry());
    // The guide's own place, as keepOnScreen sets it: window managers differ
    // in how they read a framed position, never in this one.
    const QRect target(frameAt + QPoint(margins.left(), margins.top()), size);
    if (onboarding_->geometry() != target) onboarding_->setGeometry(target);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    placeGuide();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeGuide();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Shown (or shown again): placed once it is up, over wherever this window is now.
    if (watched == onboarding_ && event->type() == QEvent::Show) {
        QMetaObject::invokeMethod(this, &MainWindow::placeGuide, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::startUp() {
    if (startedUp_) return;
    startedUp_ = true;
    root_->startUp();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The guide is modal to this window: when this window is activated under
    // it (a window manager's late activation, a click on the taskbar), the
    // guide comes back on top with the focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && onboarding_ && onboarding_->isVisible()) {
        raiseGuide();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (QWindow* handle = windowHandle(); handle && !followingScreen_) {
        followingScreen_ = true;
        connect(handle, &QWindow::screenChanged, this, &MainWindow::followScreen);
        followScreen(handle->screen());
    }
    startUp();
}

void MainWindow::followScreen(QScreen* shown) {
    disconnect(screenArea_);
    if (shown) screenArea_ = connect(shown, &QScreen::availableGeometryChanged, this, &MainWindow::keepOnScreen);
    keepOnScreen();
}

void MainWindow::keepOnScreen() {
    if (!isVisible() || isMinimized() || isMaximized() || isFullScreen()) return;
    // Drawn offscreen (screenshots, tests) the window is on no screen anyone
    // sees: the size asked for stays, larger than the stand-in screen or not.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QScreen* shown = screen();
    if (!shown) return;
    const QRect available = shown->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame)) return;
    // Not framed yet as far as Qt knows, the guess keeps the title bar inside the area once it is.
    const QMargins margins = frameMargins(frame, geometry());
    // The size it has where it fits (the user's, or the one it opened at).
    const WindowFit fit = fitWindow(size(), kMinimumSize, available, margins);
    setMinimumSize(fit.minimum);
    // The window's own place, not the frame's: window managers differ in how
    // they read a framed position (X11's gravity), never in this one.
    const QPoint frameAt = placeInside(QRect(frame.topLeft(), fit.size.grownBy(margins)), available);
    setGeometry(QRect(frameAt + QPoint(margins.left(), margins.top()), fit.size));
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    // Queued: after this frame has reached the screen. By then the window
    // manager has framed the window, so the frame's real size is known.
    QMetaObject::invokeMethod(
        this,
        [this] {
            keepOnScreen();
            placeGuide();
            root_->windowShown();
        },
        Qt::QueuedConnection);
}

}  // namespace talvero::ui
