#include "TrayMenuClicks.h"

#include "ombrisonic/foundation/AppLogger.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace talvero::ui {

namespace {

// As often as a user would notice no delay once the other program lets go.
constexpr int kRegrabMilliseconds = 50;

// Each opening's lines name it: the log then says what became of each
// (and does not hold back the lines of many openings as a flood).
void tell(const std::string& what, int opening) {
    ombrisonic::AppLogger("Tray").info("tray: " + what + " (opening " + std::to_string(opening) + ")");
}

// Why the menu closed or stayed (the tests wait for it).
std::string heardText(MenuFocusLosses::Heard heard) {
    using Heard = MenuFocusLosses::Heard;
    switch (heard) {
        case Heard::focusBack: return "a window of the application has the focus with the menu open";
        case Heard::tookKeyboard: return "the menu has the keyboard";
        case Heard::lostBefore: return "the application lost the focus just before the menu opened";
        case Heard::lostAfter: break;
    }
    return "the application lost the focus after the menu opened";
}

// The XEmbed icon's double clicks of a button other than the left, which
// Qt drops: told as clicks. Its widget is made anew for each tray, so the
// application's events are watched, apart from the menu's own filter.
class IconDoubleClicks final : public QObject {
public:
    IconDoubleClicks(std::function<void(const QRect&)> clicked, QObject* parent)
        : QObject(parent), clicked_(std::move(clicked)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick || !watched->isWidgetType() ||
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ||
            qstrcmp(watched->metaObject()->className(), "QSystemTrayIconSys") != 0) {
            return false;
        }
        const auto* icon = static_cast<QWidget*>(watched);
        clicked_(QRect(icon->mapToGlobal(QPoint(0, 0)), icon->size()));
        return true;
    }

private:
    std::function<void(const QRect&)> clicked_;
};

}  // namespace

QPoint menuBesideIcon(const QRect& icon, const QSize& menu, const QRect& screen) {
    const bool below = icon.center().y() < screen.center().y();
    const int y = below ? icon.bottom() + 1 : icon.top() - menu.height();
    const int x = std::max(screen.left(), std::min(icon.left(), screen.right() + 1 - menu.width()));
    return {x, y};
}

TrayMenuClicks::TrayMenuClicks(QMenu* menu, QObject* parent)
    : QObject(parent),
      menu_(menu),
      focus_([this](MenuFocusLosses::Heard heard) { tell(heardText(heard), openings_); }),
      told_(QGuiApplication::applicationState()) {
    menu_->installEventFilter(this);
    QCoreApplication::instance()->installEventFilter(
        new IconDoubleClicks([this](const QRect& icon) { clicked(icon); }, this));
    regrab_.setInterval(kRegrabMilliseconds);
    connect(&regrab_, &QTimer::timeout, this, &TrayMenuClicks::regrab);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        told_ = state;
        keptTold_ = false;
    });
}

bool TrayMenuClicks::keepOpen() {
    const bool qtClosing = QGuiApplication::applicationState() != Qt::ApplicationActive &&
                           told_ == Qt::ApplicationActive;
    if (!menu_->isVisible() || !qtClosing || !focus_.lostBeforeOpening()) return false;
    // Qt asks a popup again and again in one go: said once.
    if (!keptTold_) tell("Qt tells of a focus lost before the menu opened; it stays open", openings_);
    keptTold_ = true;
    return true;
}

void TrayMenuClicks::regrab() {
    if (!menu_->isVisible() || grab()) {
        regrab_.stop();
        return;
    }
    // Once an opening: the log then says why a menu took no keys.
    if (!refusedTold_) {
        ombrisonic::AppLogger("Tray").info(
            "tray: another program holds the keyboard or the pointer; the menu takes them once it lets go");
    }
    refusedTold_ = true;
}

bool TrayMenuClicks::grab() {
    QWindow* window = menu_->windowHandle();
    if (!window) return false;
    // Asked again when already held: the server keeps the grab and says so.
    const bool keyboard = window->setKeyboardGrabEnabled(true);
    const bool pointer = window->setMouseGrabEnabled(true);
    return keyboard && pointer;
}

void TrayMenuClicks::clicked(const QRect& icon) {
    // Open: a click that reached the icon anyway closes it and no more.
    if (menu_->isVisible()) {
        ombrisonic::AppLogger("Tray").info("tray: the icon was clicked with the menu open; it closes");
        menu_->hide();
        return;
    }
    ombrisonic::AppLogger("Tray").info("tray: the icon was clicked; the menu opens");
    icon_ = icon;
    // Each opening replays a press outside it again, until one lands on the icon.
    menu_->setAttribute(Qt::WA_NoMouseReplay, false);
    if (icon.isEmpty()) {
        menu_->popup(QCursor::pos());
        return;
    }
    const QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    menu_->popup(screen ? menuBesideIcon(icon, menu_->sizeHint(), screen->geometry()) : icon.bottomLeft());
}

bool TrayMenuClicks::eventFilter(QObject* watched, QEvent* event) {
    // Qt takes the grabs once as the menu opens and leaves it without them
    // when refused. Shown comes before the window is mapped: the first check
    // follows once the opening is done.
    if (watched == menu_ && event->type() == QEvent::Show) {
        ++openings_;
        pressedInMenu_ = false;
        focus_.menuOpens();
        refusedTold_ = false;
        regrab_.start();
        QTimer::singleShot(0, this, &TrayMenuClicks::regrab);
    }
    if (watched == menu_ && event->type() == QEvent::Show) tell("the menu is shown", openings_);
    if (watched == menu_ && event->type() == QEvent::Hide) {
        tell("the menu closed", openings_);
        regrab_.stop();
        focus_.menuClosed();
    }
    if (watched == menu_ && event->type() == QEvent::Close && keepOpen()) {
        event->ignore();
        return true;
    }
    if (watched == menu_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->globalPosition().toPoint();
        pressedInMenu_ = menu_->geometry().contains(at);
        // Closing the menu, the press is not handed on to the icon, which would open it again.
        if (!pressedInMenu_ && icon_.contains(at)) menu_->setAttribute(Qt::WA_NoMouseReplay);
    }
    if (watched == menu_ && event->type() == QEvent::MouseButtonRelease) {
        // Only a click in the menu chooses: the release of the press that
        // opened it (on the icon, then dragged onto an item) chooses nothing.
        const bool chooses = pressedInMenu_;
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) pressedInMenu_ = false;
        if (!chooses) return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace talvero::ui
