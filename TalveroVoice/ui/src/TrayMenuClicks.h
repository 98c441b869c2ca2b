#pragma once
// The tray menu as a click on the icon, with any button, opens it: beside
// the icon (below a tray along the top, above one along the bottom), so no
// item is under the pointer that opened it; and another click on the icon
// while it is open only closes it. Only a click that began in the menu
// chooses an item: the button that opened it, let go over an item, does not.
// Qt's XEmbed icon tells a second click soon after the first as a double
// click of the left button only: one of another button is taken here. Qt would hand that click on to the icon once the menu
// closed, which opened the menu again under the pointer, where the
// button's release chose an item. While it is open it holds the pointer
// and the keyboard: a grab refused because another program held one for a
// moment (the window manager just after a minimise or a desktop switch) is
// tried again until it is taken or the menu closes. Qt closes every popup
// as the application loses the focus, and tells that on X11 0.1 s late: a
// focus lost just before the menu opened leaves it open; one lost after it
// opened closes it, as do Escape, a click outside or on the icon and an
// item. Main thread only.

#include "MenuFocusLosses.h"

#include <QObject>
#include <QRect>
#include <QTimer>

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
    // Takes the pointer and the keyboard for the open menu; false while another program holds either.
    bool grab();
    // Until both grabs are held or the menu closed.
    void regrab();
    // The close Qt asks for as it tells a focus lost before the menu opened is refused.
    bool keepOpen();

    QMenu* menu_;
    QRect icon_;
    QTimer regrab_;
    bool refusedTold_ = false;
    MenuFocusLosses focus_;
    // The application's state as Qt last told it: Qt closes the popups
    // before it tells a change, so a close between the two is its own.
    Qt::ApplicationState told_;
    bool keptTold_ = false;
    int openings_ = 0;  // numbers the log's lines of each opening
    bool pressedInMenu_ = false;
    std::optional<QRect> onRelease_;  // the icon pressed, while its menu waits for the buttons let go  // a button went down in the open menu and is not up yet
};

// Where a menu of `menu`'s size opens beside `icon` on a screen of `screen` (all in screen pixels).
QPoint menuBesideIcon(const QRect& icon, const QSize& menu, const QRect& screen);

}  // namespace talvero::ui
