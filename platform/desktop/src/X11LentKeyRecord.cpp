#include "X11LentKeyRecord.h"

#include "X11Display.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <map>
#include <optional>

namespace platform::desktop::x11 {

namespace {

// Far more records than any keymap has spare keys.
constexpr long mostRecordWords = 3 * 256 * 8;

// Held for one read and rewrite of the records, so that typers starting or
// lending at the same time never write over each other's.
class ServerGrab {
public:
    explicit ServerGrab(Display* display) : display_(display) { XGrabServer(display_); }
    ~ServerGrab() {
        XUngrabServer(display_);
        XFlush(display_);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    Display* display_;
};

// The words of a CARDINAL property; nothing when the window (or the
// property) is not there. Caller traps errors where the window may be gone.
std::optional<std::vector<unsigned long>> cardinals(Display* display, Window window, Atom property, long most) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, most, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success) {
        return std::nullopt;
    }
    std::optional<std::vector<unsigned long>> words;
    if (type == XA_CARDINAL && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);  // format 32 arrives as longs
        words.emplace(values, values + count);
    }
    if (data) XFree(data);
    return words;
}

}  // namespace

// The records are read before this typer's window exists: the server may
// give it the id of a window of a typer that is gone.
LentKeyRecord::LentKeyRecord(Display* display)
    : display_(display), atom_(XInternAtom(display, "_TALVERO_LENT_KEYS", False)), abandoned_(takeAbandoned()),
      owner_(XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0,
                           nullptr)) {
    // The mark that tells this window from one of another client given the same id later.
    XChangeProperty(display_, owner_, atom_, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
}

LentKeyRecord::~LentKeyRecord() {
    write({});
    XDestroyWindow(display_, owner_);
    XFlush(display_);
}

std::vector<LentKey> LentKeyRecord::takeAbandoned() {
    ErrorTrap trap(display_);  // asking after a window that is gone fails
    ServerGrab grab(display_);
    auto entries = readAll();
    std::map<Window, bool> gone;  // each owner asked after once
    std::vector<LentKey> abandoned;
    std::erase_if(entries, [&](const Entry& entry) {
        auto [owner, fresh] = gone.try_emplace(entry.owner);
        if (fresh) owner->second = !ownerAlive(entry.owner);
        if (owner->second) abandoned.push_back(entry.key);
        return owner->second;
    });
    if (!abandoned.empty()) writeAll(entries);
    // A key a typer still running has lent is its own, whatever else names it.
    std::erase_if(abandoned, [&entries](const LentKey& key) {
        return std::any_of(entries.begin(), entries.end(),
                           [&key](const Entry& live) { return live.key.first == key.first; });
    });
    return abandoned;
}

void LentKeyRecord::write(const std::vector<LentKey>& keys) {
    if (keys.empty() && !written_) return;
    ServerGrab grab(display_);
    auto entries = readAll();
    std::erase_if(entries, [this](const Entry& entry) { return entry.owner == owner_; });
    for (const LentKey& key : keys) entries.push_back({owner_, key});
    writeAll(entries);
    written_ = !keys.empty();
}

std::vector<LentKeyRecord::Entry> LentKeyRecord::readAll() {
    std::vector<Entry> entries;
    const auto words = cardinals(display_, DefaultRootWindow(display_), atom_, mostRecordWords);
    if (!words) return entries;
    for (std::size_t i = 0; i + 2 < words->size(); i += 3) {
        const unsigned long keycode = (*words)[i + 1];
        if (keycode < 8 || keycode > 255) continue;
        entries.push_back({(*words)[i], {static_cast<KeyCode>(keycode), (*words)[i + 2]}});
    }
    return entries;
}

void LentKeyRecord::writeAll(const std::vector<Entry>& entries) {
    const Window root = DefaultRootWindow(display_);
    if (entries.empty()) {
        XDeleteProperty(display_, root, atom_);
        return;
    }
    std::vector<unsigned long> words;
    for (const Entry& entry : entries) words.insert(words.end(), {entry.owner, entry.key.first, entry.key.second});
    XChangeProperty(display_, root, atom_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(words.data()), static_cast<int>(words.size()));
}

bool LentKeyRecord::ownerAlive(Window owner) { return cardinals(display_, owner, atom_, 0).has_value(); }

}  // namespace platform::desktop::x11
