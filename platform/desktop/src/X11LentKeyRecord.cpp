#include "X11LentKeyRecord.h"

#include "X11Display.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <map>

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
    std::map<Window, bool> alive;
    std::vector<LentKey> abandoned;
    std::erase_if(entries, [&](const Entry& entry) {
        auto [known, fresh] = alive.try_emplace(entry.owner, true);
        if (fresh) known->second = ownerAlive(entry.owner);
        if (!known->second) abandoned.push_back(entry.key);
        return !known->second;
    });
    if (!abandoned.empty()) writeAll(entries);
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
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), atom_, 0, mostRecordWords, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) != Success) {
        return entries;
    }
    if (type == XA_CARDINAL && format == 32) {
        const auto* words = reinterpret_cast<const unsigned long*>(data);  // format 32 arrives as longs
        for (unsigned long i = 0; i + 2 < count; i += 3) {
            if (words[i + 1] < 8 || words[i + 1] > 255) continue;
            entries.push_back({words[i], {static_cast<KeyCode>(words[i + 1]), words[i + 2]}});
        }
    }
    if (data) XFree(data);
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

bool LentKeyRecord::ownerAlive(Window owner) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool answered = XGetWindowProperty(display_, owner, atom_, 0, 0, False, XA_CARDINAL, &type, &format, &count,
                                             &after, &data) == Success;
    if (data) XFree(data);
    return answered && type == XA_CARDINAL;
}

}  // namespace platform::desktop::x11
