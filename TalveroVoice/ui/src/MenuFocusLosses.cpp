#include "MenuFocusLosses.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <utility>

namespace talvero::ui {

namespace {

// Events are numbered modulo 2^32: `a` came before `b` within half of that.
bool sentBefore(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

bool oursAmongWindows(xcb_window_t window) {
    for (QWindow* candidate : QGuiApplication::allWindows()) {
        if (candidate->handle() && static_cast<xcb_window_t>(candidate->winId()) == window) return true;
    }
    return false;
}

}  // namespace

MenuFocusLosses::MenuFocusLosses(std::function<void(Heard)> heard) : heard_(std::move(heard)) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    connection_ = x11->connection();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

MenuFocusLosses::~MenuFocusLosses() {
    if (connection_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void MenuFocusLosses::menuOpens() {
    if (!connection_) return;
    // Any request marks the moment; its answer is not needed.
    const unsigned int sequence = xcb_get_input_focus(connection_).sequence;
    xcb_discard_reply(connection_, sequence);
    xcb_flush(connection_);
    opened_ = static_cast<std::uint32_t>(sequence);
}

void MenuFocusLosses::menuClosed() {
    opened_.reset();
    lostSinceOpening_ = false;
    grabbedSinceOpening_ = false;
}

bool MenuFocusLosses::lostBeforeOpening() const {
    if (!opened_ || lostSinceOpening_) return false;
    // Another program's grab since (a window manager's for a moment) is no loss either.
    if (grabbedSinceOpening_) return true;
    if (!lastLoss_ || !sentBefore(*lastLoss_, *opened_)) return false;
    // A return heard after the opening may be the menu's own grab, which Qt
    // can hear just after its timer for the earlier loss ran out.
    return !lastReturn_ || !sentBefore(*lastLoss_, *lastReturn_) || !sentBefore(*lastReturn_, *opened_);
}

bool MenuFocusLosses::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto type = event->response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) return false;
    // The same events Qt counts: it leaves those sent only because the pointer is over a window.
    const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    if (focus->detail == XCB_NOTIFY_DETAIL_POINTER || !oursAmongWindows(focus->event)) return false;
    const bool lost = type == XCB_FOCUS_OUT;
    const std::uint32_t sequence = event->full_sequence;
    // A grab's own moves (the menu taking the keyboard, another program's grab) are no loss after the opening.
    const bool grabbing = focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB;
    const bool afterOpening = opened_ && !sentBefore(sequence, *opened_);
    if (lost && afterOpening && grabbing) {
        grabbedSinceOpening_ = true;
    } else if (lost) {
        lastLoss_ = sequence;
        lostSinceOpening_ = lostSinceOpening_ || afterOpening;
    } else {
        lastReturn_ = sequence;
    }
    if (!opened_ || !heard_) return false;
    if (!lost) {
        heard_(focus->mode == XCB_NOTIFY_MODE_GRAB ? Heard::tookKeyboard : Heard::focusBack);
    } else if (!grabbing || !afterOpening) {
        heard_(afterOpening ? Heard::lostAfter : Heard::lostBefore);
    }
    return false;
}

}  // namespace talvero::ui
