#include "X11HandPresses.h"

#include "X11Display.h"
#include "X11KeyKinds.h"
#include "X11KeyboardDevices.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>

namespace platform::desktop::x11 {

namespace {

struct Match {
    int opcode;
    int xkbEvent;
    Window window;
};

// The events read here: raw key presses, lock changes and the marks.
Bool isHeardHere(Display*, XEvent* event, XPointer data) {
    const auto& match = *reinterpret_cast<const Match*>(data);
    if (event->type == PropertyNotify) return event->xproperty.window == match.window;
    if (event->type == match.xkbEvent) return reinterpret_cast<const XkbAnyEvent*>(event)->xkb_type == XkbStateNotify;
    return event->type == GenericEvent && event->xcookie.extension == match.opcode &&
           event->xcookie.evtype == XI_RawKeyPress;
}

}  // namespace

HandPresses::HandPresses(Display* display) : display_(display) {
    const ErrorTrap trap(display_);
    int event = 0;
    int error = 0;
    // 2.1 and later deliver raw events also while a client grabs the keyboard
    // (the shortcut's grab is often active as typing begins).
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success) {
        opcode_ = 0;
        return;
    }
    int xkbOpcode = 0;
    int xkbError = 0;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(display_, &xkbOpcode, &xkbEvent_, &xkbError, &xkbMajor, &xkbMinor)) xkbEvent_ = -1;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                            CWEventMask, &attributes);
    markAtom_ = XInternAtom(display_, "_TALVERO_TYPING_MARK", False);
}

HandPresses::~HandPresses() {
    const ErrorTrap trap(display_);
    stop();
    if (window_) XDestroyWindow(display_, window_);
}

void HandPresses::start() {
    if (!opcode_ || listening_) return;
    hands_ = handKeyboards(display_);
    xtest_ = xtestKeyboards(display_);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    if (xkbEvent_ >= 0) {
        XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask, XkbModifierLockMask);
        // Each change heard from now on is told against this.
        XkbStateRec state{};
        if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success) locked_ = state.locked_mods;
    }
    listening_ = true;
    // Whatever came before is not the insertion's.
    mark();
    XSync(display_, False);
    readUpToLastMark();
}

void HandPresses::stop() {
    if (!listening_) return;
    XIEventMask mask{XIAllDevices, 0, nullptr};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    if (xkbEvent_ >= 0) XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask, 0);
    mark();
    XSync(display_, False);
    readUpToLastMark();
    // Presses that came after the last mark, before the selection ended.
    Match match{opcode_, xkbEvent_, window_};
    XEvent event;
    while (XCheckIfEvent(display_, &event, isHeardHere, reinterpret_cast<XPointer>(&match))) {
    }
    listening_ = false;
}

void HandPresses::mark() {
    const long number = static_cast<long>(++marksPlaced_);
    XChangeProperty(display_, window_, markAtom_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&number), 1);
}

void HandPresses::beginSpan() {
    if (!listening_) return;
    mark();
    spanBegins_ = marksPlaced_;
    span_ = {};
    ownPresses_.clear();
    ownHeard_ = 0;
}

void HandPresses::pressing(KeyCode keycode) {
    if (listening_ && spanBegins_ > 0) ownPresses_.push_back(keycode);
}

HandPresses::Span HandPresses::endSpan() {
    if (!listening_) return {};
    mark();
    XSync(display_, False);
    readUpToLastMark();
    Span span = span_;
    // A press of the typer's never heard did not go out as sent (another's
    // press of the same key may have taken its place).
    if (ownHeard_ < ownPresses_.size()) span.pressed = true;
    spanBegins_ = 0;
    span_ = {};
    ownPresses_.clear();
    ownHeard_ = 0;
    return span;
}

HandPresses::Span HandPresses::spanSoFar() {
    if (!listening_ || spanBegins_ == 0) return {};
    mark();
    XSync(display_, False);
    readUpToLastMark();
    return span_;
}

void HandPresses::readUpToLastMark() {
    Span& span = span_;
    Match match{opcode_, xkbEvent_, window_};
    XEvent event;
    while (marksRead_ < marksPlaced_ &&
           XCheckIfEvent(display_, &event, isHeardHere, reinterpret_cast<XPointer>(&match))) {
        const bool inSpan = spanBegins_ > 0 && marksRead_ >= spanBegins_;
        if (event.type == PropertyNotify) {
            ++marksRead_;
            continue;
        }
        if (event.type == xkbEvent_) {
            // Each change told against the one before, the typer's own too; one
            // no request made is a key's, the user's (the typer never strikes a lock key here).
            const auto& state = reinterpret_cast<const XkbStateNotifyEvent&>(event);
            const unsigned int changed = locked_ ^ state.locked_mods;
            locked_ = state.locked_mods;
            if (inSpan && state.req_major == 0 && (state.changed & XkbModifierLockMask)) {
                span.locksChanged |= changed;
                span.lockedAfter = state.locked_mods;
            }
            continue;
        }
        if (!XGetEventData(display_, &event.xcookie)) continue;
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        const bool counts = raw->detail >= 8 && raw->detail < 256 &&
                            !changesNoTypedKey(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(raw->detail), 0, 0));
        if (inSpan && counts && hands_.count(raw->deviceid)) span.pressed = true;
        if (inSpan && counts && xtest_.count(raw->deviceid)) {
            // The typer's next own press, or another program's.
            if (ownHeard_ < ownPresses_.size() && ownPresses_[ownHeard_] == raw->detail) {
                ++ownHeard_;
            } else {
                span.pressed = true;
            }
        }
        XFreeEventData(display_, &event.xcookie);
    }
}

}  // namespace platform::desktop::x11
