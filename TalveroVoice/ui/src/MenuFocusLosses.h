#pragma once
// Whether the focus our windows lost, as Qt tells it, was lost before a
// menu opened. On X11 Qt tells a lost focus 0.1 s after the server's
// FocusOut (unless a FocusIn comes first) and closes every popup then, so a
// focus lost just before the menu opened (a minimise, a desktop switch)
// would close it a moment after it shows. The server numbers every event
// by the requests it had read from us by then: a request sent as the menu
// opens marks that moment in the same order. Main thread only; on other
// platforms nothing is heard and nothing is lost before.

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <optional>

struct xcb_connection_t;

namespace talvero::ui {

class MenuFocusLosses final : public QAbstractNativeEventFilter {
public:
    // What Qt heard while the menu is open: a window of ours has the focus
    // (Qt's pending report of a loss is off; `tookKeyboard`: by our own
    // grab), or lost it before or after the menu opened (a grab's own moves
    // are no loss).
    enum class Heard { focusBack, tookKeyboard, lostBefore, lostAfter };
    explicit MenuFocusLosses(std::function<void(Heard)> heard);
    ~MenuFocusLosses() override;
    MenuFocusLosses(const MenuFocusLosses&) = delete;
    MenuFocusLosses& operator=(const MenuFocusLosses&) = delete;

    // The menu opens now; `menuClosed` when it has gone.
    void menuOpens();
    void menuClosed();
    // The focus our windows lost was lost before the menu opened, with no
    // return before it and no loss since, or only to a grab since (so Qt is
    // telling late, or of a moment's grab).
    bool lostBeforeOpening() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void(Heard)> heard_;
    xcb_connection_t* connection_ = nullptr;
    std::optional<std::uint32_t> opened_;  // the marking request's number while the menu is open
    // The last loss of the focus by a window of ours Qt heard (a grab's
    // after the opening aside), and the last return of it.
    std::optional<std::uint32_t> lastLoss_;
    std::optional<std::uint32_t> lastReturn_;
    // A loss after the menu opened (not a grab's own).
    bool lostSinceOpening_ = false;
    // A grab took the focus from a window of ours after the menu opened.
    bool grabbedSinceOpening_ = false;
};

}  // namespace talvero::ui
