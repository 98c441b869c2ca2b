#include "talvero/ui/FloatingPanel.h"

#include "X11NoInputWindow.h"

#include <QBitmap>
#include <QChildEvent>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>

namespace talvero::ui {

namespace {

// Qt's "does not accept focus" is not enough for X window managers: see
// X11NoInputWindow.h. (On Wayland the compositor decides alone.)
void keepOffTheKeyboard(QWidget& window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    makeNoInputWindow(x11->connection(), static_cast<xcb_window_t>(window.winId()));
}

}  // namespace

FloatingPanel::FloatingPanel(QWidget* content, QSize size, bool passesClicks, bool composited)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                  (passesClicks ? Qt::WindowTransparentForInput : Qt::WindowFlags())),
      content_(content),
      passesClicks_(passesClicks),
      composited_(composited) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents, passesClicks);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The capsules' parts move and grow with their text: the cut follows.
    if (!composited_) watch(content_);
    // Typing goes to the window the user was in, never to a panel.
    keepOffTheKeyboard(*this);
}

void FloatingPanel::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType()) watch(child);
    }
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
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
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!composited_) updateShape();
}

void FloatingPanel::queueShape() {
    if (shapeQueued_) return;
    shapeQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        shapeQueued_ = false;
        updateShape();
    });
}

void FloatingPanel::updateShape() {
    QRegion shape = drawnRegion(*content_).translated(content_->pos());
    // An empty mask would mean no cut at all: keep one pixel instead.
    if (shape.isEmpty()) shape = QRegion(0, 0, 1, 1);
    setMask(shape);
}

QRegion drawnRegion(QWidget& content) {
    QImage image(content.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    content.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

}  // namespace talvero::ui
