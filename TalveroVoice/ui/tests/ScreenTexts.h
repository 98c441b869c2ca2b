#pragma once
// What a view shows in words (labels, buttons, tool tips, accessible names,
// menu items, pills), and which of those name the other desktop's keys or
// places instead of this one's.

#include "talvero/uikit/StatusPill.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace uitest {

inline QStringList shownTexts(const QWidget& view) {
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        if (!text.isEmpty()) texts << text;
    };
    QList<const QWidget*> widgets{&view};
    for (const QWidget* child : view.findChildren<QWidget*>()) widgets << child;
    for (const QWidget* widget : widgets) {
        add(widget->toolTip());
        add(widget->accessibleName());
        add(widget->windowTitle());
        if (const auto* label = qobject_cast<const QLabel*>(widget)) add(label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) add(button->text());
        if (const auto* pill = qobject_cast<const talvero::uikit::StatusPill*>(widget)) add(pill->text());
        for (const QAction* action : widget->actions()) {
            add(action->text());
            add(action->toolTip());
        }
    }
    return texts;
}

// The texts naming the other desktop's keys (its modifier glyphs, "Fn",
// "Option", "Command"), places ("menu bar", "Mac", "Finder", "System
// Settings", its microphone settings), engine ("System Speech"), hardware
// ("Chip", haptics on a trackpad) or system sounds.
inline QStringList foreignTexts(const QWidget& view) {
    static const QRegularExpression foreign(QStringLiteral(
        "[\u2303\u2325\u21E7\u2318]|\\bFn\\b|\\bOption\\b|\\bCommand\\b|\\bMac\\b|macOS|\\bFinder\\b|System Settings|"
        "System Speech|\\bChip\\b|[Hh]aptic|trackpad|\\b(Tink|Purr|Basso|Sosumi|Submarine|Funk)\\b|"
        "Microphone settings|access has not been requested"));
    static const QRegularExpression menuBar(QStringLiteral("menu bar"), QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString& text : shownTexts(view)) {
        if (text.contains(foreign) || text.contains(menuBar)) found << text;
    }
    return found;
}

}  // namespace uitest
