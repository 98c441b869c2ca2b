/*
 * Remembers which Tab stop inside a part had the focus and gives the focus back after the part's
 * contents are rebuilt. The stop is kept as an index, class name and accessible name, not as a
 * pointer, because the old widget may be gone by then.
 */
#include "talvero/uikit/KeptFocus.h"

#include "talvero/uikit/KeyboardReach.h"

#include <QApplication>

#include <algorithm>
#include <vector>

namespace talvero::uikit {

namespace {

// Shown, or to be shown (a widget just added to a shown one shows after this turn).
bool isTabStop(const QWidget* widget) {
    for (const QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (up->isHidden() && up->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    }
    // The mask also accepts combined policies that contain Tab, such as Qt::StrongFocus.
    return widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// The stops of `part` in the window's Tab order (a part made again need not
// be one stretch of it).
std::vector<QWidget*> tabStops(QWidget* part) {
    std::vector<QWidget*> stops;
    QWidget* window = part->window();
    for (QWidget* widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain()) {
        if (part->isAncestorOf(widget) && isTabStop(widget)) stops.push_back(widget);
    }
    return stops;
}

}  // namespace

std::optional<KeptFocus> KeptFocus::within(QWidget* part) {
    QWidget* focus = QApplication::focusWidget();
    if (!part || !focus || !part->isAncestorOf(focus)) return std::nullopt;
    const auto stops = tabStops(part);
    const auto at = std::find(stops.begin(), stops.end(), focus);
    if (at == stops.end()) return std::nullopt;
    KeptFocus kept;
    kept.stop_ = static_cast<std::size_t>(at - stops.begin());
    kept.kind_ = focus->metaObject()->className();
    kept.name_ = focus->accessibleName();
    kept.keyboard_ = hasKeyboardFocus(focus);
    return kept;
}

void KeptFocus::restoreIn(QWidget* part) const {
    // Queued, so stops are collected once newly added widgets are shown. The lambda holds its own
    // copy of the kept data, and the QPointer covers a part deleted meanwhile.
    QMetaObject::invokeMethod(
        part,
        [part = QPointer<QWidget>(part), kept = *this] {
            if (!part) return;
            const auto stops = tabStops(part);
            if (stops.empty()) return;
            // Fallback when nothing matches: the same index, clamped. Stop 4 kept with 3 stops
            // left gives index 2.
            QWidget* target = stops[std::min(kept.stop_, stops.size() - 1)];
            const auto distance = [&](std::size_t at) { return at > kept.stop_ ? at - kept.stop_ : kept.stop_ - at; };
            std::size_t nearest = stops.size();
            for (std::size_t i = 0; i < stops.size(); ++i) {
                if (stops[i]->metaObject()->className() != kept.kind_ || stops[i]->accessibleName() != kept.name_) {
                    continue;
                }
                // Strictly nearer wins, so a tie keeps the earlier stop: with stop 3 kept and
                // matches at 1 and 5, 1 is chosen.
                if (nearest == stops.size() || distance(i) < distance(nearest)) nearest = i;
            }
            if (nearest < stops.size()) target = stops[nearest];
            target->setFocus(kept.keyboard_ ? Qt::TabFocusReason : Qt::MouseFocusReason);
        },
        Qt::QueuedConnection);
}

}  // namespace talvero::uikit
