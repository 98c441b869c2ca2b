#pragma once
// The tray menu as a click on the icon opens it: beside the icon (below a
// tray along the top, above one along the bottom), so no item is under the
// pointer that opened it; and another click on the icon while it is open
// only closes it. Qt would hand that click on to the icon once the menu
// closed, which opened the menu again under the pointer, where the
// button's release chose an item. Main thread only.

#include <QObject>
#include <QRect>

class QMenu;

namespace talvero::ui {

class TrayMenuClicks final : public QObject {
public:
    // `menu`: not owned; outlives this.
    explicit TrayMenuClicks(QMenu* menu, QObject* parent = nullptr);

    // The icon was clicked: `icon` is where it is on the screen (empty
    // where the tray does not say: the menu opens at the pointer).
    void clicked(const QRect& icon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* menu_;
    QRect icon_;
};

// Where a menu of `menu`'s size opens beside `icon` on a screen of `screen` (all in screen pixels).
QPoint menuBesideIcon(const QRect& icon, const QSize& menu, const QRect& screen);

}  // namespace talvero::ui
