#pragma once
// Whether a view shows what it holds whole: no widget is drawn past its
// parent's edges (except into a scroll area, which reaches the rest), and no
// widget is given less room than it asks for (its minimum size, or the
// height its width needs), which cuts the text it draws; no row of an item
// view reaches past the view's side. A one-line label
// made to give way (size policy Ignored, an ellipsis where cut) may be
// narrower than its text.

#include "talvero/uikit/SurfaceCard.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace uitest {

inline std::string describe(const QWidget& widget) {
    QString text = QString::fromUtf8(widget.metaObject()->className());
    if (!widget.objectName().isEmpty()) text += " '" + widget.objectName() + "'";
    const QString shown = widget.property("text").toString();
    if (!shown.isEmpty()) text += " \"" + shown.left(40) + "\"";
    return text.toStdString();
}

// The axes along which `parent` lets its children reach past it: a scroll
// area's viewport scrolls where its bar is not always off.
struct ScrollAxes {
    bool horizontal = false;
    bool vertical = false;
};

inline ScrollAxes scrollAxes(const QWidget& parent) {
    auto* area = qobject_cast<const QAbstractScrollArea*>(parent.parentWidget());
    if (!area || area->viewport() != &parent) return {};
    return {area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff,
            area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff};
}

inline std::vector<std::string> fitProblems(QWidget& root) {
    std::vector<std::string> problems;
    const auto report = [&problems](const QWidget& widget, const std::string& what) {
        problems.push_back(describe(widget) + ": " + what);
    };
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        QWidget* parent = widget->parentWidget();
        if (!parent || widget->isWindow() || !widget->isVisibleTo(&root)) continue;
        // A line edit places and sizes its own buttons.
        if (qobject_cast<QLineEdit*>(parent)) continue;
        const QRect box = widget->geometry();
        const ScrollAxes scrolls = scrollAxes(*parent);
        if (!scrolls.horizontal && (box.left() < 0 || box.right() >= parent->width())) {
            report(*widget, "x " + std::to_string(box.left()) + ".." + std::to_string(box.right()) + " in " +
                                describe(*parent) + " " + std::to_string(parent->width()) + " wide");
        }
        if (!scrolls.vertical && (box.top() < 0 || box.bottom() >= parent->height())) {
            report(*widget, "y " + std::to_string(box.top()) + ".." + std::to_string(box.bottom()) + " in " +
                                describe(*parent) + " " + std::to_string(parent->height()) + " high");
        }
        // What it asks for: its own minimum, else its layout's or its class's.
        const QSizePolicy policy = widget->sizePolicy();
        QSize needed = widget->minimumSize();
        const QSize hint = widget->minimumSizeHint();
        if (needed.width() == 0 && policy.horizontalPolicy() != QSizePolicy::Ignored) needed.setWidth(hint.width());
        if (needed.height() == 0 && policy.verticalPolicy() != QSizePolicy::Ignored) needed.setHeight(hint.height());
        if (widget->width() < needed.width() || widget->height() < needed.height()) {
            report(*widget, std::to_string(widget->width()) + "x" + std::to_string(widget->height()) + " for " +
                                std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + " needed");
        }
        if (widget->hasHeightForWidth() && policy.verticalPolicy() != QSizePolicy::Ignored) {
            const int height = widget->heightForWidth(widget->width());
            if (height > widget->height()) {
                report(*widget, std::to_string(widget->height()) + " high for " + std::to_string(height) +
                                    " needed at width " + std::to_string(widget->width()));
            }
        }
    }
    // An item view's rows, which are not widgets: none reaches past its
    // view's right edge where the view does not scroll sideways.
    QList<QAbstractItemView*> views = root.findChildren<QAbstractItemView*>();
    for (QAbstractItemView* view : views) {
        if (!view->isVisibleTo(&root) || !view->model() ||
            view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            continue;
        }
        const int rows = view->model()->rowCount(view->rootIndex());
        for (int row = 0; row < rows; ++row) {
            const QRect box = view->visualRect(view->model()->index(row, 0, view->rootIndex()));
            if (box.isValid() && box.right() >= view->viewport()->width()) {
                report(*view, "row " + std::to_string(row) + " x " + std::to_string(box.left()) + ".." +
                                  std::to_string(box.right()) + " in its view " +
                                  std::to_string(view->viewport()->width()) + " wide");
                break;
            }
        }
    }
    return problems;
}

// Views that scroll sideways: a scroll area whose content is wider than
// its view, which hides the content's right edge behind a horizontal bar
// (the window is never meant to scroll that way). Each names the innermost
// widgets reaching past the view's right edge: the ones that widen it.
inline std::vector<std::string> sidewaysProblems(QWidget& root) {
    std::vector<std::string> problems;
    QList<QAbstractScrollArea*> areas = root.findChildren<QAbstractScrollArea*>();
    if (auto* self = qobject_cast<QAbstractScrollArea*>(&root)) areas.push_back(self);
    for (QAbstractScrollArea* area : areas) {
        if (!area->isVisibleTo(&root) && area != &root) continue;
        QWidget* view = area->viewport();
        const bool scrolls = area->horizontalScrollBar()->isVisibleTo(area) && area->horizontalScrollBar()->maximum() > 0;
        std::vector<const QWidget*> past;
        for (QWidget* widget : view->findChildren<QWidget*>()) {
            if (widget->isWindow() || !widget->isVisibleTo(view)) continue;
            // A line edit places and sizes its own buttons.
            if (qobject_cast<QLineEdit*>(widget->parentWidget())) continue;
            const QRect box(widget->mapTo(view, QPoint(0, 0)), widget->size());
            if (box.right() < view->width() + area->horizontalScrollBar()->value()) continue;
            // Past the view because its parent is: only the innermost count.
            bool childPast = false;
            for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (child->isWindow() || !child->isVisibleTo(view)) continue;
                const QRect inner(child->mapTo(view, QPoint(0, 0)), child->size());
                childPast |= inner.right() >= view->width() + area->horizontalScrollBar()->value();
            }
            if (!childPast) past.push_back(widget);
        }
        if (!scrolls && past.empty()) continue;
        std::string what = describe(*area) + " " + std::to_string(view->width()) + " wide scrolls sideways";
        if (!scrolls) what = describe(*area) + " " + std::to_string(view->width()) + " wide holds a wider widget";
        for (std::size_t i = 0; i < past.size() && i < 3; ++i) {
            const QWidget* widget = past[i];
            what += "; " + describe(*widget) + " at " + std::to_string(widget->mapTo(view, QPoint(0, 0)).x()) +
                    " width " + std::to_string(widget->width()) + " (minimum " +
                    std::to_string(widget->minimumSizeHint().width()) + ")";
        }
        problems.push_back(what);
    }
    return problems;
}

// The box layout holding `widget` as one of its own items, under `layout`; null when none.
inline QBoxLayout* boxHolding(QLayout* layout, const QWidget* widget) {
    if (!layout) return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) return qobject_cast<QBoxLayout*>(layout);
        if (auto* found = boxHolding(item->layout(), widget)) return found;
    }
    return nullptr;
}

// The height `widget` needs at its width.
inline int neededHeight(const QWidget& widget) {
    const int needed = widget.hasHeightForWidth() ? widget.heightForWidth(widget.width()) : widget.sizeHint().height();
    return std::max(needed, widget.minimumHeight());
}

// Cards a tall window stretches past what they hold: each card is as tall as
// its content needs at its width, or as the tallest beside it in a row, give
// or take `slack` pixels, the room left staying below the page's blocks.
inline std::vector<std::string> stretchedCards(QWidget& root, int slack = 4) {
    std::vector<std::string> problems;
    for (auto* card : root.findChildren<talvero::uikit::SurfaceCard*>()) {
        if (!card->isVisibleTo(&root) || !card->layout()) continue;
        // A card holding an editor or a list gives it the room there is.
        bool holdsScrollArea = false;
        for (auto* area : card->findChildren<QAbstractScrollArea*>()) holdsScrollArea |= area->isVisibleTo(&root);
        if (holdsScrollArea) continue;
        int needed = neededHeight(*card);
        QBoxLayout* row = card->parentWidget() ? boxHolding(card->parentWidget()->layout(), card) : nullptr;
        if (row && (row->direction() == QBoxLayout::LeftToRight || row->direction() == QBoxLayout::RightToLeft)) {
            for (int i = 0; i < row->count(); ++i) {
                const QWidget* beside = row->itemAt(i)->widget();
                if (beside && beside->isVisibleTo(&root)) needed = std::max(needed, neededHeight(*beside));
            }
        }
        if (card->height() > needed + slack) {
            problems.push_back(describe(*card) + " " + std::to_string(card->height()) + " high for " +
                               std::to_string(needed) + " of content");
        }
    }
    return problems;
}

}  // namespace uitest
