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
    Window window;
};

// The events read here: raw key presses and the marks.
Bool isHeardHere(Display*, XEvent* event, XPointer data) {
    const auto& match = *reinterpret_cast<const Match*>(data);
    if (event->type == PropertyNotify) return event->xproperty.window == match.window;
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
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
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
    mark();
    XSync(display_, False);
    readUpToLastMark();
    // Presses that came after the last mark, before the selection ended.
    Match match{opcode_, window_};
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

void HandPresses::beginChunk() {
    if (!listening_) return;
    mark();
    chunkBegins_ = marksPlaced_;
}

bool HandPresses::pressedDuringChunk() {
    if (!listening_) return false;
    mark();
    XSync(display_, False);
    const bool pressed = readUpToLastMark();
    chunkBegins_ = 0;
    return pressed;
}

bool HandPresses::readUpToLastMark() {
    bool pressed = false;
    Match match{opcode_, window_};
    XEvent event;
    while (marksRead_ < marksPlaced_ &&
           XCheckIfEvent(display_, &event, isHeardHere, reinterpret_cast<XPointer>(&match))) {
        if (event.type == PropertyNotify) {
            ++marksRead_;
            continue;
        }
        if (!XGetEventData(display_, &event.xcookie)) continue;
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        const bool inChunk = chunkBegins_ > 0 && marksRead_ >= chunkBegins_;
        if (inChunk && hands_.count(raw->deviceid) && raw->detail >= 8 && raw->detail < 256 &&
            !changesNoTypedKey(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(raw->detail), 0, 0))) {
            pressed = true;
        }
        XFreeEventData(display_, &event.xcookie);
    }
    return pressed;
}

}  // namespace platform::desktop::x11
