/*
 * Connects to the compositor's Wayland socket, binds KWin's fake input from the registry and sends
 * key events through it. open() makes a new connection for each attempt until the registry
 * callback has filled input_, then authenticates on it; key() does nothing before that. Both hold
 * mutex_, while disconnect() takes no lock itself and relies on its caller.
 */
#include "CompositorKeyboard.h"

#include "Waiting.h"

#include "kde-fake-input-client-protocol.h"

#include <wayland-client.h>

#include <cstring>
#include <thread>

namespace apptest {

namespace {

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& input = *static_cast<org_kde_kwin_fake_input**>(data);
    // Binding a higher version than the one announced is a protocol error, so an offer below 4 is
    // passed over. Once input_ is set, further offers are ignored.
    if (!input && std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        input = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}
void removed(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{&announced, &removed};

}  // namespace

CompositorKeyboard::CompositorKeyboard(std::string socket) : socket_(std::move(socket)) {}

CompositorKeyboard::~CompositorKeyboard() { disconnect(); }

void CompositorKeyboard::disconnect() {
    // The proxy belongs to the connection, so it goes first.
    if (input_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(input_));
    if (display_) wl_display_disconnect(display_);
    input_ = nullptr;
    display_ = nullptr;
}

bool CompositorKeyboard::open() {
    std::lock_guard lock(mutex_);
    if (input_) return true;
    const auto offered = waitUntil(
        [this] {
            // Drops what the previous attempt left, including an input_ whose authentication
            // roundtrip failed; announced() would not replace one still set.
            disconnect();
            display_ = wl_display_connect(socket_.c_str());
            if (!display_) return false;
            wl_registry* registry = wl_display_get_registry(display_);
            wl_registry_add_listener(registry, &registryListener, &input_);
            // When this returns, announced() has run for each global offered so far, so a null
            // input_ means no usable offer on this connection.
            wl_display_roundtrip(display_);
            wl_registry_destroy(registry);
            if (!input_) {
                // KWin looks at the entries again at most every second and a half.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                return false;
            }
            org_kde_kwin_fake_input_authenticate(input_, "Talvero tests", "the user's hands");
            return wl_display_roundtrip(display_) >= 0;
        },
        kStartDeadline, "KWin to offer its fake input to the test's hands");
    return offered;
}

void CompositorKeyboard::key(int evdev, bool down) {
    std::lock_guard lock(mutex_);
    if (!input_) return;
    org_kde_kwin_fake_input_keyboard_key(input_, static_cast<uint32_t>(evdev), down ? 1u : 0u);
    // Sends the buffered request and waits for the compositor's answer, which keeps key events in
    // call order.
    wl_display_roundtrip(display_);
}

}  // namespace apptest
