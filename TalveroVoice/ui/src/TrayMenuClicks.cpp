#include "TrayMenuClicks.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

namespace talvero::ui {

QPoint menuBesideIcon(const QRect& icon, const QSize& menu, const QRect& screen) {
    const bool below = icon.center().y() < screen.center().y();
    const int y = below ? icon.bottom() + 1 : icon.top() - menu.height();
    const int x = std::max(screen.left(), std::min(icon.left(), screen.right() + 1 - menu.width()));
    return {x, y};
}

TrayMenuClicks::TrayMenuClicks(QMenu* menu, QObject* parent) : QObject(parent), menu_(menu) {
    menu_->installEventFilter(this);
}

void TrayMenuClicks::clicked(const QRect& icon) {
    // Open: a click that reached the icon anyway closes it and no more.
    if (menu_->isVisible()) {
        menu_->hide();
        return;
    }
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
    if (watched == menu_ && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->globalPosition().toPoint();
        // Closing the menu, the press is not handed on to the icon, which would open it again.
        if (!menu_->geometry().contains(at) && icon_.contains(at)) menu_->setAttribute(Qt::WA_NoMouseReplay);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace talvero::ui
