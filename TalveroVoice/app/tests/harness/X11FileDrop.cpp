/*
 * Plays the source side of a drag and drop between two X clients. dropFiles() sends the target
 * enter, position and drop in turn, and after position and drop it waits in serveUntil() for the
 * matching answer. The target may ask for the files' list during either wait, so the same loop
 * also serves its selection requests. The source's window is both the sender named in each message
 * and the owner of the selection, and it has to live until the last answer.
 */
#include "X11FileDrop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>

#include <poll.h>

namespace apptest {

namespace {

constexpr long kVersion = 5;
// Holds for each wait on its own, so a drop with two slow answers can take up to 180 seconds.
constexpr auto kAnswerDeadline = std::chrono::seconds(90);

// Lets a unique_ptr close the connection on every return path of dropFiles().
struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct Atoms {
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)), enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)), status(XInternAtom(d, "XdndStatus", False)),
          leave(XInternAtom(d, "XdndLeave", False)), drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)), selection(XInternAtom(d, "XdndSelection", False)),
          copy(XInternAtom(d, "XdndActionCopy", False)), uriList(XInternAtom(d, "text/uri-list", False)),
          targets(XInternAtom(d, "TARGETS", False)) {}
    Atom aware, enter, position, status, leave, drop, finished, selection, copy, uriList, targets;
};

class Source {
public:
    // The selection is taken before any message goes out, because the target may ask for the list
    // as soon as it hears of the drag.
    Source(Display* d, unsigned long target, std::string list)
        : d_(d), atoms_(d), target_(target), list_(std::move(list)) {
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d_, atoms_.selection, window_, CurrentTime);
    }
    ~Source() { XDestroyWindow(d_, window_); }

    void send(Atom type, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target_;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        // The first long names the source window in every message of the protocol; the target
        // sends its answers there.
        event.xclient.data.l[0] = static_cast<long>(window_);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(d_, target_, False, NoEventMask, &event);
        XFlush(d_);
    }

    // Serves the target's reads until a message `type` comes from it; its event, or nothing by the deadline.
    std::optional<XClientMessageEvent> serveUntil(Atom type) {
        const auto end = std::chrono::steady_clock::now() + kAnswerDeadline;
        while (std::chrono::steady_clock::now() < end) {
            // XNextEvent would block past the deadline on an empty queue, so it is called only
            // when an event is pending.
            if (XPending(d_) == 0) {
                pollfd fd{ConnectionNumber(d_), POLLIN, 0};
                ::poll(&fd, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(d_, &event);
            if (event.type == SelectionRequest) {
                serve(event.xselectionrequest);
            } else if (event.type == ClientMessage && event.xclient.message_type == type &&
                       static_cast<unsigned long>(event.xclient.data.l[0]) == target_) {
                return event.xclient;
            }
        }
        return std::nullopt;
    }

    const Atoms& atoms() const { return atoms_; }

private:
    void serve(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // Older clients may give no property; the convention is then to use the target atom as the
        // property's name.
        const Atom property = request.property == None ? request.target : request.property;
        // None means refused and stays so for any other selection or type. The reply is sent even
        // then, or the requestor would wait for it in vain.
        reply.xselection.property = None;
        if (request.selection == atoms_.selection && request.target == atoms_.uriList) {
            // The data must be in the property before the notice goes out, since the requestor
            // reads it on that notice.
            XChangeProperty(d_, request.requestor, property, atoms_.uriList, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list_.data()), static_cast<int>(list_.size()));
            reply.xselection.property = property;
        } else if (request.selection == atoms_.selection && request.target == atoms_.targets) {
            // Format 32 takes an array of longs, which is what Atom is in Xlib.
            const Atom offered[] = {atoms_.targets, atoms_.uriList};
            XChangeProperty(d_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
            reply.xselection.property = property;
        }
        XSendEvent(d_, request.requestor, False, NoEventMask, &reply);
        XFlush(d_);
    }

    Display* d_;
    Atoms atoms_;
    unsigned long target_;
    std::string list_;
    Window window_ = 0;
};

}  // namespace

std::string uriList(const std::vector<std::filesystem::path>& files) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string list;
    for (const auto& file : files) {
        list += "file://";
        // Unsigned, so that a byte above 127 gives valid indexes below: 0xC3 becomes "%C3", from
        // 12 and 3.
        for (const unsigned char c : file.string()) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                               c == '.' || c == '_' || c == '~' || c == '/';
            if (plain) {
                list += static_cast<char>(c);
            } else {
                list += '%';
                list += kHex[c >> 4];
                list += kHex[c & 15];
            }
        }
        list += "\r\n";
    }
    return list;
}

::testing::AssertionResult dropFiles(const std::string& display, unsigned long target, int x, int y,
                                     const std::vector<std::filesystem::path>& files, DropAnswer& answer) {
    // Clears an earlier drop's answer, so both fields are false on a failure before the first
    // reply.
    answer = {};
    const std::unique_ptr<Display, CloseDisplay> connection(XOpenDisplay(display.c_str()));
    if (!connection) return ::testing::AssertionFailure() << "no X display " << display;
    Display* d = connection.get();
    // Declared after the connection, so its window is destroyed before the display closes.
    Source source(d, target, uriList(files));
    const Atoms& atoms = source.atoms();
    // The pointer goes where the drop lands, as the user's hand takes it there.
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    // The version sits in the top byte. Bit 0 stays clear, which says that the types offered, here
    // one, all fit in the last three longs.
    source.send(atoms.enter, kVersion << 24, static_cast<long>(atoms.uriList), None, None);
    // x goes in the upper 16 bits and y in the lower: (300, 200) gives 19661000. The mask keeps a
    // negative y from overwriting x.
    source.send(atoms.position, 0, (static_cast<long>(x) << 16) | (y & 0xffff), CurrentTime,
                static_cast<long>(atoms.copy));
    const auto status = source.serveUntil(atoms.status);
    if (!status) return ::testing::AssertionFailure() << "the target window said nothing of the drag over it";
    answer.acceptedPosition = (status->data.l[1] & 1) != 0;
    // A refusal is an answer too, so the drag is called off with leave and the result is success,
    // with acceptedDrop still false.
    if (!answer.acceptedPosition) {
        source.send(atoms.leave, 0, 0, 0, 0);
        return ::testing::AssertionSuccess();
    }
    source.send(atoms.drop, 0, CurrentTime, 0, 0);
    const auto finished = source.serveUntil(atoms.finished);
    if (!finished) return ::testing::AssertionFailure() << "the target window never finished the drop";
    answer.acceptedDrop = (finished->data.l[1] & 1) != 0;
    return ::testing::AssertionSuccess();
}

}  // namespace apptest
