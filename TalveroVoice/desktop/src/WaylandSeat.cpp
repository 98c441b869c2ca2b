/*
 * Reads the keyboard layout and reads and writes the clipboard over a Wayland connection of its
 * own, using the wlr data-control protocol, which needs no focused window. Listener callbacks
 * store what the compositor announces in one shared Impl, and the public methods answer from it.
 * Events come in through the Qt socket notifier or through a blocking round trip. To own the
 * clipboard is to keep the bytes here and hand them out whenever another program asks. A broken
 * connection resets the pointers to null, and the clipboard methods then find nothing to work
 * with.
 */
#include "talvero/desktop/WaylandSeat.h"

#include "talvero/desktop/KeyboardLayout.h"

#include "KdeKeyLocks.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace talvero::desktop {

namespace {

// Both limits apply to each wait on a pipe, not to a whole transfer, so a slow but steady peer can
// take longer in total.
constexpr int readDeadlineMs = 1000;
constexpr int writeDeadlineMs = 2000;

// The types plain text is offered and asked for as, preferred first (the
// last three are what X clients read through XWayland).
const std::vector<std::string> textTypes = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};

// Writes all of `bytes` to a pipe whose reader may go away: the write fails
// with EPIPE instead of raising SIGPIPE, which would end the process.
void writeToReader(int fd, const std::string& bytes) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocks the signal for this thread only; other threads keep their handling.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t alreadyPending;
    sigpending(&alreadyPending);
    // A SIGPIPE already pending belongs to someone else and must not be swallowed below.
    const bool wasPending = sigismember(&alreadyPending, SIGPIPE) == 1;
    bool broken = false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        pollfd writable{fd, POLLOUT, 0};
        // Gives up on a reader that takes nothing for the whole limit, so a stuck program cannot
        // hold this thread forever.
        if (::poll(&writable, 1, writeDeadlineMs) <= 0) break;
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken = errno == EPIPE;
            break;
        }
        // A write may take only part of the bytes; the next round goes on from there.
        written += static_cast<std::size_t>(n);
    }
    if (broken && !wasPending) {
        // A zero timeout takes a pending signal without waiting. This has to happen before the
        // mask is restored, or the signal would be delivered then.
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);  // takes the SIGPIPE this write raised
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Reads a pipe to its end, waiting at most readDeadlineMs for each piece.
std::optional<std::string> readToEnd(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, readDeadlineMs) <= 0) return std::nullopt;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        // Zero bytes means that every write end is closed.
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

struct WaylandSeat::Impl {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    // The last keymap that parsed; null until one arrives and again when the seat loses its
    // keyboard.
    std::shared_ptr<const KeyboardLayout> layout;
    std::unique_ptr<KdeKeyLocks> locks;
    std::function<std::optional<std::uint32_t>()> activeLayout;

    // Offers announced since the last selection, with their types.
    std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> offers;
    zwlr_data_control_offer_v1* selection = nullptr;  // what the clipboard holds; null: empty or ours
    zwlr_data_control_source_v1* source = nullptr;    // ours while it owns the clipboard
    // The bytes that send hands out; filled and cleared together with source.
    std::vector<std::pair<std::string, std::string>> sourceData;  // type, bytes

    ~Impl();
    void flush() const {
        if (display) wl_display_flush(display);
    }
    void dispatch();
    // Takes in what the compositor sent until now (a new keymap).
    void refresh();
    void disconnect();
    void makeDevice();
    std::optional<std::string> receive(const std::string& type);
    std::optional<std::vector<std::string>> selectionTypes() const;

    // ---- listeners ------------------------------------------------------
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void globalRemove(void*, wl_registry*, uint32_t) {}
    static void capabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void seatName(void*, wl_seat*, const char*) {}
    static void keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);
    static void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
    static void dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void selected(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void finished(void* data, zwlr_data_control_device_v1*);
    static void primarySelected(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
    static void offered(void* data, zwlr_data_control_offer_v1* offer, const char* type);
    static void send(void* data, zwlr_data_control_source_v1* source, const char* type, int32_t fd);
    static void cancelled(void* data, zwlr_data_control_source_v1* source);

    static const wl_registry_listener registryListener;
    static const wl_seat_listener seatListener;
    static const wl_keyboard_listener keyboardListener;
    static const zwlr_data_control_device_v1_listener deviceListener;
    static const zwlr_data_control_offer_v1_listener offerListener;
    static const zwlr_data_control_source_v1_listener sourceListener;
};

const wl_registry_listener WaylandSeat::Impl::registryListener{&global, &globalRemove};
const wl_seat_listener WaylandSeat::Impl::seatListener{&capabilities, &seatName};
const wl_keyboard_listener WaylandSeat::Impl::keyboardListener{&keymap, &enter,     &leave,
                                                               &key,    &modifiers, &repeatInfo};
const zwlr_data_control_device_v1_listener WaylandSeat::Impl::deviceListener{&dataOffer, &selected, &finished,
                                                                             &primarySelected};
const zwlr_data_control_offer_v1_listener WaylandSeat::Impl::offerListener{&offered};
const zwlr_data_control_source_v1_listener WaylandSeat::Impl::sourceListener{&send, &cancelled};

void WaylandSeat::Impl::global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                               uint32_t version) {
    auto& self = *static_cast<Impl*>(data);
    // Takes the first seat only. The version is capped at 5, up to which the listeners cover the
    // events: a seat announced as 7 is bound as 5.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self.seat) {
        self.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(self.seat, &seatListener, &self);
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && !self.manager) {
        self.manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
    // Tried after each global, because the seat and the manager may be announced in either order
    // and the device needs both.
    self.makeDevice();
}

void WaylandSeat::Impl::makeDevice() {
    if (device || !seat || !manager) return;
    device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, this);
}

// The event carries the whole set each time, so a missing keyboard bit means the keyboard is gone.
// Its layout is dropped with it, and keyboardLayout then returns null.
void WaylandSeat::Impl::capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto& self = *static_cast<Impl*>(data);
    const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (hasKeyboard && !self.keyboard) {
        self.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self.keyboard, &keyboardListener, &self);
    } else if (!hasKeyboard && self.keyboard) {
        wl_keyboard_destroy(self.keyboard);
        self.keyboard = nullptr;
        self.layout.reset();
    }
}

// The compositor passes the keymap as a file descriptor that is ours to close, whatever the
// format. Text that does not parse leaves the previous layout in place.
void WaylandSeat::Impl::keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto& self = *static_cast<Impl*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            auto layout = KeyboardLayout::fromKeymap(std::string_view(static_cast<const char*>(mapped), size));
            if (layout) self.layout = std::move(layout);
            ::munmap(mapped, size);
        }
    }
    ::close(fd);
}

void WaylandSeat::Impl::dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto& self = *static_cast<Impl*>(data);
    // Creates an empty list of types. The offer's type events follow, and then the selection event
    // that says what the offer is for, so the listener must be attached here.
    self.offers[offer];
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, &self);
}

void WaylandSeat::Impl::offered(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
    auto& self = *static_cast<Impl*>(data);
    if (const auto found = self.offers.find(offer); found != self.offers.end()) found->second.emplace_back(type);
}

// A null offer means an empty clipboard: it matches no entry, so every offer is destroyed. With
// offers A and B stored and B selected, A is destroyed and B stays.
void WaylandSeat::Impl::selected(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto& self = *static_cast<Impl*>(data);
    // Every other offer, the previous selection's too, is for nothing now.
    for (auto it = self.offers.begin(); it != self.offers.end();) {
        if (it->first == offer) {
            ++it;
            continue;
        }
        zwlr_data_control_offer_v1_destroy(it->first);
        // erase returns the next position; the erased iterator could not be advanced.
        it = self.offers.erase(it);
    }
    self.selection = offer;
}

// The compositor has ended this device. With it null, hasClipboard reports false and write does
// nothing.
void WaylandSeat::Impl::finished(void* data, zwlr_data_control_device_v1*) {
    auto& self = *static_cast<Impl*>(data);
    for (const auto& [offer, types] : self.offers) zwlr_data_control_offer_v1_destroy(offer);
    self.offers.clear();
    self.selection = nullptr;
    zwlr_data_control_device_v1_destroy(self.device);
    self.device = nullptr;
}

// Runs while events are dispatched, once for each paste. For a type that was not offered the pipe
// is closed without a byte, so the reader sees an empty result instead of waiting.
void WaylandSeat::Impl::send(void* data, zwlr_data_control_source_v1*, const char* type, int32_t fd) {
    auto& self = *static_cast<Impl*>(data);
    const auto found = std::find_if(self.sourceData.begin(), self.sourceData.end(),
                                    [type](const auto& entry) { return entry.first == type; });
    if (found != self.sourceData.end()) writeToReader(fd, found->second);
    ::close(fd);
}

// Only the current source can be cancelled: earlier ones are destroyed when replaced.
void WaylandSeat::Impl::cancelled(void* data, zwlr_data_control_source_v1* source) {
    auto& self = *static_cast<Impl*>(data);
    zwlr_data_control_source_v1_destroy(source);
    self.source = nullptr;
    // Another program owns the clipboard now, so the bytes are no longer needed.
    self.sourceData.clear();
}

// Never blocks: a read elsewhere (refresh) may have taken what made the socket readable.
void WaylandSeat::Impl::dispatch() {
    // Preparing fails while events are still queued, so those are dispatched first. Once it
    // succeeds, a read or a cancel must follow.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            disconnect();
            return;
        }
    }
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    // The zero timeout only asks whether data is there; without the check, reading could wait for
    // an event that has already been taken.
    if (::poll(&readable, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0) {
            disconnect();
            return;
        }
    } else {
        wl_display_cancel_read(display);
    }
    // Reading only queues the events; this is where the listeners run.
    if (wl_display_dispatch_pending(display) < 0) {
        disconnect();
        return;
    }
    flush();
}

// Waits for the compositor's answer and runs the listeners for everything that came before it, so
// the clipboard fields may change as well as the layout.
void WaylandSeat::Impl::refresh() {
    if (display && wl_display_roundtrip(display) < 0) disconnect();
}

// Leaves the object usable but empty: isConnected and hasClipboard turn false, and snapshot and
// readText find nothing.
void WaylandSeat::Impl::disconnect() {
    // Removed before the display closes the descriptor it watches.
    notifier.reset();
    // The objects die with the connection; only the display is freed.
    if (display) wl_display_disconnect(display);
    display = nullptr;
    registry = nullptr;
    seat = nullptr;
    keyboard = nullptr;
    manager = nullptr;
    device = nullptr;
    offers.clear();
    selection = nullptr;
    source = nullptr;
    sourceData.clear();
}

WaylandSeat::Impl::~Impl() {
    // After a disconnect nothing is left to free here.
    if (!display) return;
    notifier.reset();
    // Objects go before those they were made from, and the display last. The flush sends the
    // destroy requests still queued.
    for (const auto& [offer, types] : offers) zwlr_data_control_offer_v1_destroy(offer);
    if (source) zwlr_data_control_source_v1_destroy(source);
    if (device) zwlr_data_control_device_v1_destroy(device);
    if (manager) zwlr_data_control_manager_v1_destroy(manager);
    if (keyboard) wl_keyboard_destroy(keyboard);
    if (seat) wl_seat_destroy(seat);
    if (registry) wl_registry_destroy(registry);
    wl_display_flush(display);
    wl_display_disconnect(display);
}

// Needs a selection that is not null; both callers check through selectionTypes. Blocks while the
// owning program writes.
std::optional<std::string> WaylandSeat::Impl::receive(const std::string& type) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    // libwayland duplicates the descriptor when it queues the request. Our own write end is closed
    // next, since the read would never reach its end while it stayed open.
    zwlr_data_control_offer_v1_receive(selection, type.c_str(), fds[1]);
    ::close(fds[1]);
    // Without the flush the request would stay queued here, and the read would wait in vain until
    // its deadline.
    flush();
    auto bytes = readToEnd(fds[0]);
    ::close(fds[0]);
    return bytes;
}

// Returns a copy of the list; no value means there is no selection to read.
std::optional<std::vector<std::string>> WaylandSeat::Impl::selectionTypes() const {
    if (!selection) return std::nullopt;
    const auto found = offers.find(selection);
    if (found == offers.end()) return std::nullopt;
    return found->second;
}

// A failure does not throw: it leaves the display null, for isConnected to report. Impl lives on
// the heap, so the address given to the listeners and the notifier stays fixed.
WaylandSeat::WaylandSeat(const std::string& display) : impl_(std::make_unique<Impl>()) {
    Impl& p = *impl_;
    p.display = wl_display_connect(display.empty() ? nullptr : display.c_str());
    if (!p.display) return;
    p.registry = wl_display_get_registry(p.display);
    wl_registry_add_listener(p.registry, &Impl::registryListener, &p);
    // The globals, then the seat's keyboard and clipboard device, then their
    // keymap and selection.
    for (int round = 0; round < 3; ++round) {
        if (wl_display_roundtrip(p.display) < 0) {
            p.disconnect();
            return;
        }
    }
    // Created after the round trips, which read the socket themselves. From here on events arrive
    // when the Qt event loop runs.
    p.notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(p.display), QSocketNotifier::Read);
    QObject::connect(p.notifier.get(), &QSocketNotifier::activated, [&p] { p.dispatch(); });
    p.locks = std::make_unique<KdeKeyLocks>(display);
}

WaylandSeat::~WaylandSeat() = default;

bool WaylandSeat::isConnected() const { return impl_->display != nullptr; }

void WaylandSeat::roundTrip() const { impl_->refresh(); }

std::shared_ptr<const KeyboardLayout> WaylandSeat::keyboardLayout() const {
    Impl& p = *impl_;
    // Makes a keymap that was changed a moment ago count already.
    p.refresh();
    if (!p.layout) return nullptr;
    KeymapState state;
    if (p.activeLayout) state.layout = p.activeLayout();
    // The locks object is missing if the constructor gave up early, and a read may yield nothing;
    // the lock fields then keep their defaults.
    if (const auto locks = p.locks ? p.locks->read() : std::nullopt) {
        state.capsLock = locks->capsLock;
        state.numLock = locks->numLock;
    }
    return p.layout->inState(state);
}

void WaylandSeat::setActiveLayoutSource(std::function<std::optional<std::uint32_t>()> source) {
    impl_->activeLayout = std::move(source);
}

bool WaylandSeat::hasClipboard() const { return impl_->device != nullptr; }

// Offers the same bytes under each text type, so that a program asking for any one of them is
// served. False means there was no clipboard device and nothing was written.
bool WaylandSeat::writeText(const std::string& text) {
    ClipboardItem item;
    for (const auto& type : textTypes) item.emplace_back(type, text);
    write({item});
    return hasClipboard();
}

// The clipboard holds one set of types, so the items are merged and the first entry of a type
// wins: text/plain "a", then text/plain "b" and image/png, gives text/plain "a" and image/png.
void WaylandSeat::write(const ClipboardSnapshot& snapshot) {
    Impl& p = *impl_;
    if (!p.device) return;
    std::vector<std::pair<std::string, std::string>> data;
    std::set<std::string> types;
    for (const ClipboardItem& item : snapshot) {
        for (const auto& entry : item) {
            // insert reports true only the first time a type is seen.
            if (types.insert(entry.first).second) data.push_back(entry);
        }
    }
    auto* source = zwlr_data_control_manager_v1_create_data_source(p.manager);
    zwlr_data_control_source_v1_add_listener(source, &Impl::sourceListener, &p);
    // The types have to be offered before the source becomes the selection; the protocol allows no
    // more afterwards.
    for (const auto& type : types) zwlr_data_control_source_v1_offer(source, type.c_str());
    zwlr_data_control_device_v1_set_selection(p.device, source);
    // The previous source serves nothing any more.
    if (p.source) zwlr_data_control_source_v1_destroy(p.source);
    p.source = source;
    // No events are dispatched between setting the selection and this line, so send cannot meet
    // the new source with the old bytes.
    p.sourceData = std::move(data);
    p.flush();
}

std::optional<ClipboardSnapshot> WaylandSeat::snapshot() {
    Impl& p = *impl_;
    ClipboardItem item;
    // Our own data is taken from memory. Asking for it through a pipe would block this thread, the
    // very one that has to answer in send, until the deadline passed.
    if (p.source) {
        item = p.sourceData;
    } else if (const auto types = p.selectionTypes()) {
        for (const auto& type : *types) {
            // receive dispatches no events, so the selection stays the same throughout the loop.
            auto bytes = p.receive(type);
            // A type that failed or came back empty is left out, and the others are still kept. If
            // none remains, there is no snapshot.
            if (bytes && !bytes->empty()) item.emplace_back(type, std::move(*bytes));
        }
    }
    if (item.empty()) return std::nullopt;
    return ClipboardSnapshot{std::move(item)};
}

// Goes through textTypes in order of preference: if both STRING and text/plain are offered,
// text/plain is read. The first type offered decides, and if reading it fails no other is tried.
std::optional<std::string> WaylandSeat::readText() {
    Impl& p = *impl_;
    for (const auto& type : textTypes) {
        if (p.source) {
            const auto found = std::find_if(p.sourceData.begin(), p.sourceData.end(),
                                            [&type](const auto& entry) { return entry.first == type; });
            if (found != p.sourceData.end()) return found->second;
            // While the clipboard is ours, the compositor's offer is not consulted.
            continue;
        }
        const auto types = p.selectionTypes();
        if (types && std::find(types->begin(), types->end(), type) != types->end()) return p.receive(type);
    }
    return std::nullopt;
}

}  // namespace talvero::desktop
