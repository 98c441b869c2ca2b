/*
 * Keeps a content widget floating above other windows without taking the keyboard, by one of two
 * routes. With an overlay surface the Qt window stays off the screen: a timer renders it, changed
 * frames are sent to the surface, and pointer events come back to be replayed as Qt mouse events.
 * Without one the Qt window itself is shown, with X11 properties set where they apply. If nothing
 * composites, an event filter over the content tree keeps the window mask cut to what is drawn. On
 * both routes screen changes move the panel back into view.
 */
#include "talvero/ui/FloatingPanel.h"

#include "WindowFit.h"
#include "X11EveryDesktop.h"
#include "X11NoInputWindow.h"

#include "talvero/desktop/WaylandOverlays.h"

#include <QBitmap>
#include <QChildEvent>
#include <QGuiApplication>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>

#include <vector>

namespace talvero::ui {

namespace {

// Qt's "does not accept focus" is not enough for X window managers: see
// X11NoInputWindow.h. And the panel goes with the user to another virtual
// desktop. (On Wayland the overlay surfaces below do both.)
void keepOffTheKeyboardOnEveryDesktop(QWidget& window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    // winId creates the native window if there is none yet, so the properties can be set before
    // the panel is first shown.
    const auto id = static_cast<xcb_window_t>(window.winId());
    makeNoInputWindow(x11->connection(), id);
    showOnEveryDesktop(x11->connection(), id);
}

}  // namespace

FloatingPanel::FloatingPanel(QWidget* content, QSize size, bool passesClicks, bool composited,
                             const std::shared_ptr<desktop::WaylandOverlays>& overlays)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                  (passesClicks ? Qt::WindowTransparentForInput : Qt::WindowFlags())),
      content_(content),
      passesClicks_(passesClicks),
      composited_(composited) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents, passesClicks);
    // Closing destroys the panel and its content, so a plain pointer to either must not be used
    // after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The capsules' parts move and grow with their text: the cut follows.
    if (!composited_) watch(content_);
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        keepOnScreen();
    });
    // Told before the screen has left the list: the place is chosen among those that stay.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, &FloatingPanel::keepOnScreen); });
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &FloatingPanel::keepOnScreen);
    // Typing goes to the window the user was in, never to a panel.
    if (overlays) overlay_ = overlays->makeSurface(size.width(), size.height(), x(), y(), passesClicks);
    if (!overlay_) {
        keepOffTheKeyboardOnEveryDesktop(*this);
        return;
    }
    // Qt still treats the panel as shown, with layout and show events, but puts no window of its
    // own on the screen beside the surface.
    setAttribute(Qt::WA_DontShowOnScreen);
    overlay_->onPointer = [this](const desktop::OverlaySurface::Pointer& pointer) {
        forwardPointer(static_cast<int>(pointer.kind), QPointF(pointer.x, pointer.y), pointer.left);
    };
    // The capsules animate (levels, elapsed time): what changed is sent again.
    frames_ = new QTimer(this);
    // About 30 frames a second; the timer runs only between showEvent and hideEvent.
    frames_->setInterval(33);
    connect(frames_, &QTimer::timeout, this, &FloatingPanel::drawOverlay);
}

FloatingPanel::~FloatingPanel() = default;

// Event filters do not reach descendants, so the filter is installed on every widget of the tree,
// one by one.
void FloatingPanel::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType()) watch(child);
    }
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    // The child may still be under construction when this arrives. The shape is therefore only
    // queued, and measured once control is back in the event loop.
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) watch(child);
        queueShape();
        break;
    }
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ChildRemoved:
        queueShape();
        break;
    default:
        break;
    }
    // The events are observed, not consumed: the base class lets them go on to their widget.
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Done at once rather than queued, so that the panel does not first appear as an uncut
    // rectangle.
    if (!composited_) updateShape();
    if (overlay_) {
        drawOverlay();
        frames_->start();
    }
}

void FloatingPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (frames_) frames_->stop();
}

void FloatingPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The surface was made at the position the panel had during construction; every later move,
    // including those of keepOnScreen, reaches it here.
    if (overlay_) overlay_->moveTo(x(), y());
}

void FloatingPanel::drawOverlay() {
    QImage frame(size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    // DrawChildren without the window background leaves pixels that no child paints transparent.
    render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    // A still capsule costs a render per tick but sends nothing to the surface.
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    overlay_->show(reinterpret_cast<const std::uint32_t*>(frame.constBits()), static_cast<int>(frame.bytesPerLine()));
}

void FloatingPanel::forwardPointer(int kind, QPointF at, bool left) {
    using Kind = desktop::OverlaySurface::Pointer::Kind;
    // Gives the deepest visible child at that point, or null between children, in which case the
    // panel itself is the target.
    QWidget* under = childAt(at.toPoint());
    if (!under) under = this;
    const Qt::MouseButton button = left ? Qt::LeftButton : Qt::RightButton;
    const auto send = [this, at](QWidget* target, QEvent::Type type, Qt::MouseButton changed, Qt::MouseButtons held) {
        QMouseEvent event(type, target->mapFrom(this, at), QPointF(pos()) + at, changed, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    switch (static_cast<Kind>(kind)) {
    case Kind::press:
        pressed_ = under;
        send(under, QEvent::MouseButtonPress, button, button);
        break;
    case Kind::release: {
        // As with Qt's own mouse grab, the release goes to the widget that was pressed, even if
        // the pointer has left it. A button dragged off before release thus sees a position
        // outside itself and does not click.
        QWidget* target = pressed_ ? pressed_.data() : under;
        // Cleared before sending, because the release can run a handler that destroys the panel;
        // no member may be touched after that.
        pressed_.clear();
        send(target, QEvent::MouseButtonRelease, button, Qt::NoButton);
        break;
    }
    case Kind::enter:
    case Kind::motion:
        send(pressed_ ? pressed_.data() : under, QEvent::MouseMove, Qt::NoButton,
             pressed_ ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton));
        break;
    case Kind::leave:
        break;
    }
    // The panel may be gone (a button that ends the recording hides it).
}

void FloatingPanel::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &FloatingPanel::keepOnScreen);
    connect(screen, &QScreen::availableGeometryChanged, this, &FloatingPanel::keepOnScreen);
}

void FloatingPanel::keepOnScreen() {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    std::vector<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
    const QRect panel = geometry();
    const QRect area = areaHolding(panel, areas, primary->availableGeometry());
    // A panel wholly inside the area stays where it is; one that sticks out, even by a pixel, is
    // moved.
    if (area.isEmpty() || area.contains(panel)) return;
    move(placeInside(panel, area));
}

void FloatingPanel::queueShape() {
    // One layout pass can raise many resize and move events; they share a single render at the
    // next turn of the event loop.
    if (shapeQueued_) return;
    shapeQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Reset before the update, so that events raised while rendering can queue another pass
        // instead of being lost.
        shapeQueued_ = false;
        updateShape();
    });
}

void FloatingPanel::updateShape() {
    // The region is in the content's coordinates and the mask in the panel's, hence the shift by
    // the content's position.
    QRegion shape = drawnRegion(*content_).translated(content_->pos());
    // An empty mask would mean no cut at all: keep one pixel instead.
    if (shape.isEmpty()) shape = QRegion(0, 0, 1, 1);
    setMask(shape);
}

QRegion drawnRegion(QWidget& content) {
    QImage image(content.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    content.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // A window mask has one bit per pixel. A plain threshold on alpha gives it clean edges, where
    // a dither pattern would pepper translucent parts with holes.
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

}  // namespace talvero::ui
