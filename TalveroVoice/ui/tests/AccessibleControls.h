#pragma once
// What a screen reader or a test robot finds of a view: its accessibility
// tree walked from the top, and the controls a pointer or the keyboard can
// use that the tree leaves out or leaves without a name.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace uitest {

inline bool isControlRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::ListItem:  // a list's row
        return true;
    default:
        return false;
    }
}

// Every node of the tree under `top` (at most `limit` children a node: a
// list of thousands of rows is checked by its first ones).
inline void walkAccessibleTree(QAccessibleInterface* top, const std::function<void(QAccessibleInterface*)>& visit,
                               int limit = 60) {
    if (top == nullptr || !top->isValid()) return;
    visit(top);
    const int count = std::min(top->childCount(), limit);
    for (int i = 0; i < count; ++i) walkAccessibleTree(top->child(i), visit, limit);
}

// A widget the user can press, type in or choose with: the standard controls,
// and any other widget that takes the keyboard or shows the hand pointer.
inline bool isInteractiveWidget(const QWidget& widget) {
    if (qobject_cast<const QScrollBar*>(&widget)) return false;
    if (const auto* edit = qobject_cast<const QTextEdit*>(&widget)) return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(&widget)) return !edit->isReadOnly();
    if (qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
        qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractSlider*>(&widget) ||
        qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QTabBar*>(&widget) ||
        qobject_cast<const QAbstractItemView*>(&widget)) {
        return true;
    }
    // A scroll area takes the keyboard to scroll; a view inside a line edit
    // or a combo box is that control's.
    if (qobject_cast<const QAbstractScrollArea*>(&widget)) return false;
    if (widget.testAttribute(Qt::WA_SetCursor) && widget.cursor().shape() == Qt::PointingHandCursor) return true;
    return (widget.focusPolicy() & Qt::TabFocus) != 0;
}

// Whether a screen reader reads `widget` as an alert saying `words`.
inline bool isAlertSaying(QWidget* widget, const QString& words) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
    return read != nullptr && read->role() == QAccessible::AlertMessage && read->text(QAccessible::Name) == words;
}

inline QString describeControl(const QWidget& widget) {
    QString text = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty()) text += " \"" + widget.objectName() + "\"";
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget); button && !button->text().isEmpty()) {
        text += " showing \"" + button->text() + "\"";
    }
    if (const QWidget* parent = widget.parentWidget()) text += " in " + QString::fromLatin1(parent->metaObject()->className());
    return text;
}

// The faults of `view`: each interactive widget it shows that the tree
// does not reach, that reaches it as no control, or that has no name; each
// control of the tree that has no name or (a button) no press.
inline QStringList accessibilityFaults(QWidget& view) {
    QStringList faults;
    QSet<QObject*> reached;
    QSet<QObject*> namedControlsUnder;  // objects with a named control among their tree's nodes
    walkAccessibleTree(QAccessible::queryAccessibleInterface(&view), [&](QAccessibleInterface* node) {
        QObject* object = node->object();
        if (object) reached.insert(object);
        const QAccessible::Role role = node->role();
        if (!isControlRole(role) || node->state().invisible) return;
        if (role == QAccessible::EditableText && node->state().readOnly) return;
        const QString name = node->text(QAccessible::Name).trimmed();
        const QString where = object && object->isWidgetType() ? describeControl(*static_cast<QWidget*>(object))
                                                                : QString("a part of ") +
                                                                      (node->parent() && node->parent()->object()
                                                                           ? node->parent()->object()->metaObject()->className()
                                                                           : "?");
        if (name.isEmpty()) faults << "no name: " + where;
        const bool pressable = role == QAccessible::PushButton || role == QAccessible::CheckBox ||
                               role == QAccessible::RadioButton || role == QAccessible::PageTab;
        if (pressable && !node->state().disabled) {
            QAccessibleActionInterface* actions = node->actionInterface();
            if (actions == nullptr || actions->actionNames().isEmpty()) faults << "no press action: " + where;
        }
        for (QAccessibleInterface* up = node; up != nullptr; up = up->parent()) {
            if (up->object()) namedControlsUnder.insert(up->object());
            if (up->object() == &view) break;
        }
    });
    QList<QWidget*> widgets = view.findChildren<QWidget*>();
    widgets.prepend(&view);
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&view) || (widget->isWindow() && widget != &view)) continue;
        if (!isInteractiveWidget(*widget)) continue;
        // A part of a control (a combo box's line edit) is that control's.
        if (widget->parentWidget() && (qobject_cast<QComboBox*>(widget->parentWidget()) ||
                                       qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))) {
            continue;
        }
        if (!reached.contains(widget)) {
            faults << "not in the tree: " + describeControl(*widget);
            continue;
        }
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        if (!isControlRole(node->role()) && !namedControlsUnder.contains(widget) &&
            !qobject_cast<QAbstractItemView*>(widget)) {
            faults << "not a control (role " + QString::number(node->role()) + "): " + describeControl(*widget);
        }
        if (auto* list = qobject_cast<QAbstractItemView*>(widget);
            list && node->text(QAccessible::Name).trimmed().isEmpty()) {
            faults << "no name: " + describeControl(*widget);
        }
    }
    faults.removeDuplicates();
    return faults;
}

}  // namespace uitest
