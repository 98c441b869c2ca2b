#include "talvero/uikit/FeatureScaffold.h"

#include "talvero/uikit/Palette.h"

#include <QBoxLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <cmath>

namespace talvero::uikit {

namespace {

constexpr int kScaffoldSpacing = 22;
constexpr int kScaffoldSide = 32;
constexpr int kScaffoldTop = 30;
constexpr int kScaffoldBottom = 36;

// Room kept around a control brought into view: its focus ring and a little more.
constexpr int kViewRoom = 12;

}  // namespace

// The whole control with its ring where it fits (a text field's caret alone
// would leave the rest of it, and its ring, below the fold), else its caret.
void FeatureScaffold::bringIntoView(QWidget* control) {
    if (widget() == nullptr || !widget()->isAncestorOf(control)) return;
    const QRect bounds(control->mapTo(widget(), QPoint()), control->size());
    const QSize room = viewport()->size();
    if (bounds.width() + 2 * kViewRoom <= room.width() && bounds.height() + 2 * kViewRoom <= room.height()) {
        ensureVisible(bounds.center().x(), bounds.center().y(), bounds.width() / 2 + kViewRoom,
                      bounds.height() / 2 + kViewRoom);
    } else {
        ensureWidgetVisible(control);
    }
}

FeatureScaffold::FeatureScaffold(double maxWidth, QWidget* parent)
    : QScrollArea(parent), maxWidth_(maxWidth), columnWidget_(new QWidget), column_(new QVBoxLayout(columnWidget_)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // No stop of its own: Tab goes from control to control, each brought into
    // view, and the page keys a control leaves reach the page.
    setFocusPolicy(Qt::NoFocus);
    // Whatever brings the focus here (Tab from the sidebar, a page made again
    // around it) brings it into view; a click is already where the user looks.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now) && QGuiApplication::mouseButtons() == Qt::NoButton) bringIntoView(now);
    });

    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(kScaffoldSpacing);
    columnWidget_->setMaximumWidth(static_cast<int>(std::floor(maxWidth)));
    columnWidget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The page: the column centred in the full width, pinned to the top.
    auto* page = new QWidget;
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(kScaffoldSide, kScaffoldTop, kScaffoldSide, kScaffoldBottom);
    outer->setSpacing(0);
    // The column takes all the width up to its maximum; equal stretches on
    // both sides take the rest, which centres it.
    // Pinned to the top by the item's alignment, not the column layout's:
    // an item so aligned gets the height its width needs (wrapped texts in
    // a narrow window), a layout so aligned only its size hint's.
    outer->addStretch(1);
    outer->addWidget(columnWidget_, 1000000, Qt::AlignTop);
    outer->addStretch(1);
    setWidget(page);
    page->installEventFilter(this);
    viewport()->installEventFilter(this);
    applyCanvas();
}

bool FeatureScaffold::eventFilter(QObject* watched, QEvent* event) {
    // The scroll area re-measures its page only on its own layout request; a
    // page that grew after it was measured (items added, a label rewrapped)
    // asks its parent, the viewport, instead.
    if (event->type() == QEvent::LayoutRequest && (watched == widget() || watched == viewport())) {
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return QScrollArea::eventFilter(watched, event);
}

void FeatureScaffold::addItem(QWidget* item) { column_->addWidget(item); }

bool FeatureScaffold::event(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish) applyCanvas();
    if (event->type() == QEvent::Show) QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    return QScrollArea::event(event);
}

void FeatureScaffold::applyCanvas() {
    // The canvas fills everything behind the column, under the scroll bar too.
    for (QWidget* target : {static_cast<QWidget*>(viewport()), widget()}) {
        if (!target) continue;
        QPalette palette = target->palette();
        palette.setColor(QPalette::Window, Palette::canvas());
        target->setPalette(palette);
        target->setAutoFillBackground(true);
    }
}

}  // namespace talvero::uikit
