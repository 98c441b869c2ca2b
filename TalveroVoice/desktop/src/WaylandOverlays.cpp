/*
 * Draws small overlay panels on a Wayland desktop through the layer-shell protocol. One connection
 * binds the compositor's globals, reads events when Qt reports the socket readable, and routes
 * pointer events to the surface under the pointer. Each surface keeps a copy of its latest frame
 * and sends it once the compositor has configured the surface and a shared-memory buffer is free;
 * until then the frame stays pending, and the configure or release event sends it. Surfaces own a
 * share of the connection, while the connection knows them by plain pointers that they add and
 * remove themselves.
 */
#include "talvero/desktop/WaylandOverlays.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace talvero::desktop {

namespace {

constexpr const char* surfaceNamespace = "talvero-panel";
constexpr int cursorSize = 24;

class Connection;

// One shared-memory buffer the compositor reads from until it releases it.
struct Buffer {
    // Null until the pool has made the buffer, and data stays MAP_FAILED until the mapping
    // succeeds, so the destructor can also clean up a buffer abandoned halfway.
    wl_buffer* buffer = nullptr;
    void* data = MAP_FAILED;
    std::size_t size = 0;
    // Set before a commit and cleared by the release event; writing to the pixels in between could
    // change a frame the compositor is still reading.
    bool busy = false;
    std::function<void()> released;  // the compositor is done reading it

    ~Buffer() {
        if (buffer) wl_buffer_destroy(buffer);
        if (data != MAP_FAILED) ::munmap(data, size);
    }
    static const wl_buffer_listener listener;
};

const wl_buffer_listener Buffer::listener = {
    [](void* self, wl_buffer*) {
        auto* read = static_cast<Buffer*>(self);
        // Cleared before the callback, because the callback may present a waiting frame and looks
        // for a buffer that is not busy.
        read->busy = false;
        if (read->released) read->released();
    },
};

class Surface final : public OverlaySurface {
public:
    Surface(std::shared_ptr<Connection> connection, int width, int height, int x, int y, bool passesClicks);
    ~Surface() override;

    void show(const std::uint32_t* pixels, int stride) override;
    void moveTo(int x, int y) override;
    bool isShown() const override { return shown_; }

    wl_surface* surface() const { return surface_; }
    void pointer(const Pointer& event) {
        if (onPointer) onPointer(event);
    }

private:
    static const zwlr_layer_surface_v1_listener layerListener;
    void present();
    Buffer* freeBuffer();

    // Keeps the display open for as long as the surface exists, since its destructor still sends
    // requests.
    std::shared_ptr<Connection> connection_;
    int width_;
    int height_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    // Becomes true at the first configure; layer-shell forbids attaching a buffer before that.
    bool configured_ = false;
    std::vector<std::uint32_t> frame_;  // the last pixels shown, rows packed
    // True while frame_ holds pixels not yet committed. A newer show overwrites them, so a slow
    // compositor skips frames instead of queueing them.
    bool framePending_ = false;
    bool shown_ = false;
    // Two, so that one can be filled while the compositor reads the other. Each is made at first
    // need.
    std::array<std::unique_ptr<Buffer>, 2> buffers_;
};

class Connection final : public WaylandOverlays, public std::enable_shared_from_this<Connection> {
public:
    ~Connection() override {
        // Goes first, so that nothing watches the socket once the display closes it.
        notifier_.reset();
        if (cursorTheme_) wl_cursor_theme_destroy(cursorTheme_);
        if (cursorSurface_) wl_surface_destroy(cursorSurface_);
        // Freed here only: the compositor forgets them with the connection.
        for (void* proxy : {static_cast<void*>(pointer_), static_cast<void*>(seat_), static_cast<void*>(layerShell_),
                            static_cast<void*>(shm_), static_cast<void*>(compositor_), static_cast<void*>(registry_)}) {
            if (proxy) wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
        }
        // Comes last, as the proxies above belong to this display.
        if (display_) wl_display_disconnect(display_);
    }

    // False leaves a half-open connection, which the destructor cleans up. An empty name lets
    // libwayland choose the display from the environment.
    bool open(const std::string& name) {
        display_ = wl_display_connect(name.empty() ? nullptr : name.c_str());
        if (!display_) return false;
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &registryListener, this);
        // The globals, then the seat's capabilities.
        for (int round = 0; round < 2; ++round) {
            if (wl_display_roundtrip(display_) < 0) return false;
        }
        // A compositor without layer-shell is refused here. A seat is not required: without one
        // the panels show but get no pointer events.
        if (!compositor_ || !shm_ || !layerShell_) return false;
        // Created after the round trips, which read the socket themselves.
        notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { dispatch(); });
        return true;
    }

    std::unique_ptr<OverlaySurface> makeSurface(int width, int height, int x, int y, bool passesClicks) override {
        // Zero is refused too: layer-shell reads a zero size as a request for the compositor to
        // choose, while the buffers here need fixed dimensions.
        if (!display_ || width <= 0 || height <= 0) return nullptr;
        // shared_from_this works only because connect creates the object with make_shared.
        auto surface = std::make_unique<Surface>(shared_from_this(), width, height, x, y, passesClicks);
        flush();
        return surface;
    }

    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    void add(Surface* surface) { surfaces_[surface->surface()] = surface; }
    void remove(Surface* surface) {
        surfaces_.erase(surface->surface());
        // Without this, the next motion or button event would reach a destroyed surface.
        if (entered_ == surface) entered_ = nullptr;
    }
    // libwayland only queues requests; they leave the process with a flush, so code that is not
    // followed by a dispatch must call this.
    void flush() {
        if (display_) wl_display_flush(display_);
    }

private:
    static const wl_registry_listener registryListener;
    static const wl_seat_listener seatListener;
    static const wl_pointer_listener pointerListener;

    void dispatch() {
        if (wl_display_dispatch(display_) < 0) {
            // The compositor is gone: the panels stay unseen.
            notifier_.reset();
            return;
        }
        flush();
    }

    // Called once for each global the compositor announces. A bind may not exceed the announced
    // version, and the cap keeps out events the listeners have no handler for: a seat announced as
    // 8 is bound as 5, one announced as 3 as 3. Only the first seat is used.
    void global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
            compositor_ = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, std::min<std::uint32_t>(version, 4)));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
            layerShell_ =
                static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat_) {
            seat_ = static_cast<wl_seat*>(
                wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
            wl_seat_add_listener(seat_, &seatListener, this);
        }
    }

    void capabilities(std::uint32_t capabilities) {
        // The event carries the full set of capabilities and can come again, so the null check
        // prevents a second pointer object.
        if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !pointer_) {
            pointer_ = wl_seat_get_pointer(seat_);
            wl_pointer_add_listener(pointer_, &pointerListener, this);
        }
    }

    // The arrow over the panels (a surface without one would show none).
    void setCursor(std::uint32_t serial) {
        if (!cursorTheme_) cursorTheme_ = wl_cursor_theme_load(nullptr, cursorSize, shm_);
        wl_cursor* cursor = cursorTheme_ ? wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr") : nullptr;
        if (!cursor || cursor->image_count == 0) return;
        // Only the first image is used, so an animated cursor would stand still.
        wl_cursor_image* image = cursor->images[0];
        // The buffer belongs to the cursor theme and must not be destroyed here.
        wl_buffer* buffer = wl_cursor_image_get_buffer(image);
        if (!buffer) return;
        if (!cursorSurface_) cursorSurface_ = wl_compositor_create_surface(compositor_);
        wl_pointer_set_cursor(pointer_, serial, cursorSurface_, static_cast<std::int32_t>(image->hotspot_x),
                              static_cast<std::int32_t>(image->hotspot_y));
        wl_surface_attach(cursorSurface_, buffer, 0, 0);
        wl_surface_damage(cursorSurface_, 0, 0, static_cast<std::int32_t>(image->width),
                          static_cast<std::int32_t>(image->height));
        wl_surface_commit(cursorSurface_);
    }

    // Wayland sends coordinates relative to the surface in 24.8 fixed point: 2560 becomes 10.0.
    // They are stored because leave and button events carry none.
    void pointerAt(OverlaySurface::Pointer::Kind kind, wl_fixed_t x, wl_fixed_t y) {
        x_ = wl_fixed_to_double(x);
        y_ = wl_fixed_to_double(y);
        // The last field tells whether the left button is meant; it matters for press and release,
        // and is plainly true for other kinds.
        if (entered_) entered_->pointer({kind, x_, y_, true});
    }

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_cursor_theme* cursorTheme_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;
    // Finds the object for the wl_surface named in an enter event. The pointers do not own; the
    // Surface constructor and destructor keep the map current.
    std::map<wl_surface*, Surface*> surfaces_;
    Surface* entered_ = nullptr;  // the surface under the pointer
    double x_ = 0;
    double y_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

const wl_registry_listener Connection::registryListener = {
    [](void* self, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        static_cast<Connection*>(self)->global(registry, name, interface, version);
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

const wl_seat_listener Connection::seatListener = {
    [](void* self, wl_seat*, std::uint32_t capabilities) { static_cast<Connection*>(self)->capabilities(capabilities); },
    [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener Connection::pointerListener = {
    // enter
    [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        auto* self = static_cast<Connection*>(data);
        // The lookup fails for a surface already destroyed here, whose enter event was still on
        // its way; such an event is dropped.
        const auto found = self->surfaces_.find(surface);
        self->entered_ = found == self->surfaces_.end() ? nullptr : found->second;
        if (!self->entered_) return;
        self->setCursor(serial);
        self->pointerAt(OverlaySurface::Pointer::Kind::enter, x, y);
    },
    // leave
    [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        auto* self = static_cast<Connection*>(data);
        if (self->entered_) self->entered_->pointer({OverlaySurface::Pointer::Kind::leave, self->x_, self->y_, true});
        // Cleared after the leave is delivered, so later events without an enter go nowhere.
        self->entered_ = nullptr;
    },
    // motion
    [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        static_cast<Connection*>(data)->pointerAt(OverlaySurface::Pointer::Kind::motion, x, y);
    },
    // button
    [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
        auto* self = static_cast<Connection*>(data);
        if (!self->entered_) return;
        const auto kind = state == WL_POINTER_BUTTON_STATE_PRESSED ? OverlaySurface::Pointer::Kind::press
                                                                   : OverlaySurface::Pointer::Kind::release;
        self->entered_->pointer({kind, self->x_, self->y_, button == BTN_LEFT});
    },
    // axis, frame, axis_source, axis_stop, axis_discrete: nothing scrolls on a panel
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    nullptr,  // axis_value120: not sent to a version 5 pointer
};

const zwlr_layer_surface_v1_listener Surface::layerListener = {
    // configure
    [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t, std::uint32_t) {
        auto* self = static_cast<Surface*>(data);
        // The acknowledgement must precede the commit that answers this configure, which present
        // may make right below. The size offered is ignored, because the surface asked for a fixed
        // one.
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        self->configured_ = true;
        // Sends a frame that show stored before the surface was ready.
        if (self->framePending_) self->present();
    },
    // closed: the compositor will not show it (its output went); it stays unseen until destroyed
    [](void*, zwlr_layer_surface_v1*) {},
};

Surface::Surface(std::shared_ptr<Connection> connection, int width, int height, int x, int y, bool passesClicks)
    : connection_(std::move(connection)), width_(width), height_(height) {
    surface_ = wl_compositor_create_surface(connection_->compositor());
    if (passesClicks) {
        // An empty input region: the pointer reaches what is below.
        wl_region* none = wl_compositor_create_region(connection_->compositor());
        // The compositor copies the region, so it can be destroyed at once.
        wl_surface_set_input_region(surface_, none);
        wl_region_destroy(none);
    }
    // The null output leaves the choice of screen to the compositor.
    layer_ = zwlr_layer_shell_v1_get_layer_surface(connection_->layerShell(), surface_, nullptr,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, surfaceNamespace);
    zwlr_layer_surface_v1_add_listener(layer_, &layerListener, this);
    zwlr_layer_surface_v1_set_size(layer_, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // The margins go top, right, bottom, left. With the surface anchored to the top left corner
    // they act as its position: x 100, y 40 becomes 40, 0, 0, 100.
    zwlr_layer_surface_v1_set_margin(layer_, y, 0, 0, x);
    // Never the keyboard: typing goes on into the user's window.
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, 0);
    connection_->add(this);
    // This commit must carry no buffer. It also applies the size, anchor, margin and input region
    // set above, which have no effect until a commit.
    wl_surface_commit(surface_);  // asks for the first configure
}

Surface::~Surface() {
    // Unregisters first, while surface_ still serves as the map key.
    connection_->remove(this);
    // The role object has to go before the wl_surface it was made for.
    zwlr_layer_surface_v1_destroy(layer_);
    wl_surface_destroy(surface_);
    // Dropped by hand rather than left to member destruction, so that the flush below also sends
    // their destroy requests.
    buffers_ = {};
    connection_->flush();
}

// The stride is in bytes and may exceed the row width: at width 3 and stride 16, row 1 starts 16
// bytes in and lands at index 3 of frame_. The pixels are copied, so the caller may reuse them as
// soon as this returns.
void Surface::show(const std::uint32_t* pixels, int stride) {
    frame_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int row = 0; row < height_; ++row) {
        const auto* source = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(pixels) +
                                                                    static_cast<std::ptrdiff_t>(row) * stride);
        std::copy(source, source + width_, frame_.begin() + static_cast<std::ptrdiff_t>(row) * width_);
    }
    framePending_ = true;
    if (configured_) present();
}

void Surface::moveTo(int x, int y) {
    zwlr_layer_surface_v1_set_margin(layer_, y, 0, 0, x);
    // Margins take effect at the commit; with no new buffer attached, the picture stays the same.
    wl_surface_commit(surface_);
    connection_->flush();
}

// Prefers an existing idle buffer, then fills an empty slot. Null means both are busy or the
// memory could not be had; the frame then stays pending.
Buffer* Surface::freeBuffer() {
    for (auto& buffer : buffers_) {
        if (buffer && !buffer->busy) return buffer.get();
    }
    for (auto& buffer : buffers_) {
        if (buffer) continue;
        auto made = std::make_unique<Buffer>();
        // Four bytes a pixel: a 300 by 40 panel has a stride of 1200 and a size of 48000 bytes.
        const int stride = width_ * 4;
        made->size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_);
        const int fd = ::memfd_create("talvero-panel", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        // A new memfd is empty; touching mapped pages beyond its end would raise SIGBUS.
        if (::ftruncate(fd, static_cast<off_t>(made->size)) != 0) {
            ::close(fd);
            return nullptr;
        }
        made->data = ::mmap(nullptr, made->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (made->data == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
        wl_shm_pool* pool = wl_shm_create_pool(connection_->shm(), fd, static_cast<std::int32_t>(made->size));
        made->buffer = wl_shm_pool_create_buffer(pool, 0, width_, height_, stride, WL_SHM_FORMAT_ARGB8888);
        // The pool's memory lives on until the buffer made from it is destroyed, and the mapping
        // survives the closing of the descriptor.
        wl_shm_pool_destroy(pool);
        ::close(fd);
        // The raw pointer stays valid after the move below, since only the ownership moves and not
        // the Buffer itself.
        wl_buffer_add_listener(made->buffer, &Buffer::listener, made.get());
        // A frame that found both buffers being read goes out with the first one back.
        made->released = [this] {
            if (framePending_ && configured_) present();
        };
        buffer = std::move(made);
        return buffer.get();
    }
    return nullptr;  // both still read: the frame waits for a release
}

// Returning without a buffer leaves framePending_ set, which is what lets the release callback try
// again.
void Surface::present() {
    Buffer* buffer = freeBuffer();
    if (!buffer) return;
    // The sizes agree: frame_ is packed to width_ times height_ pixels, as the buffer is.
    std::memcpy(buffer->data, frame_.data(), buffer->size);
    buffer->busy = true;
    framePending_ = false;
    wl_surface_attach(surface_, buffer->buffer, 0, 0);
    // The whole surface is marked changed, because the other buffer may have been on screen before
    // and no record of differences is kept.
    wl_surface_damage(surface_, 0, 0, width_, height_);
    wl_surface_commit(surface_);
    shown_ = true;
    connection_->flush();
}

}  // namespace

// Null when the display cannot be reached or lacks a needed global, so callers must check the
// result.
std::shared_ptr<WaylandOverlays> WaylandOverlays::connect(const std::string& display) {
    auto connection = std::make_shared<Connection>();
    if (!connection->open(display)) return nullptr;
    return connection;
}

}  // namespace talvero::desktop
