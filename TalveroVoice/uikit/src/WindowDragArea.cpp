/*
 * Lets the user move the window by pressing the left button on this area, with the move itself
 * done by a replaceable function.
 */
#include "talvero/uikit/WindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>

#include <utility>

namespace talvero::uikit {

WindowDragArea::WindowDragArea(QWidget* parent)
    : QWidget(parent), mover_([](QWindow* window) { return window->startSystemMove(); }) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::OpenHandCursor);
}

void WindowDragArea::setMover(Mover mover) { mover_ = std::move(mover); }

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Nothing happens for a view in no window.
    QWindow* handle = window() ? window()->windowHandle() : nullptr;
    if (handle && mover_) mover_(handle);
    // Accepted even when no move was started, so the press does not go on to the parent.
    event->accept();
}

}  // namespace talvero::uikit
