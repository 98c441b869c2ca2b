/*
 * Stores a widget's mark kind as a dynamic property on the widget itself, so it needs no separate
 * registry. An unmarked widget reads as MarkKind::marks.
 */
#include "talvero/uikit/Marks.h"

#include <QVariant>
#include <QWidget>

namespace talvero::uikit {

namespace {

constexpr const char* kMarkKind = "talveroMarkKind";

}  // namespace

void setMarkKind(QWidget& widget, MarkKind kind) { widget.setProperty(kMarkKind, static_cast<int>(kind)); }

MarkKind markKind(const QWidget& widget) {
    const QVariant kind = widget.property(kMarkKind);
    return kind.isValid() ? static_cast<MarkKind>(kind.toInt()) : MarkKind::marks;
}

}  // namespace talvero::uikit
