/*
 * Presents one painted widget to accessibility clients as a group with a child for each segment. A
 * factory builds the group for a control; the group creates and registers segment interfaces when
 * they are first asked for, and deletes them in its destructor. Segments keep no copy of the
 * choice, labels or geometry: they read them from the control and send a press back through
 * setCurrentIndex. The tell functions look up the group and raise events on its children.
 */
#include "SegmentedControlAccessible.h"

#include "talvero/uikit/SegmentedControl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace talvero::uikit {

namespace {

// One segment: it has no widget of its own, so it reads its control.
class SegmentAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(SegmentedControl* control, int index) : control_(control), index_(index) {}

    // The control may be gone, or have fewer labels than when this segment was created. Methods
    // that use index_ check this first.
    bool isValid() const override { return control_ && index_ < control_->labels().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return control_ && control_->window() ? control_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(control_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        return t == QAccessible::Name ? control_->spokenLabel(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = control_->segmentGeometry(index_);
        // Clients expect screen coordinates, while the control gives its own.
        return QRect(control_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        return control_ && control_->switchesPages() ? QAccessible::PageTab : QAccessible::RadioButton;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const bool chosen = control_->currentIndex() == index_;
        state.disabled = !control_->isEnabled();
        state.invisible = !control_->isVisible();
        // The control's focus is the chosen segment's.
        state.focusable = chosen && control_->isEnabled() && control_->focusPolicy() != Qt::NoFocus;
        state.focused = chosen && control_->hasFocus();
        // Tabs report selected and radio buttons report checked, in step with role() and with the
        // flags tellSegmentsChosen raises.
        if (control_->switchesPages()) {
            state.selectable = true;
            state.selected = chosen;
        } else {
            state.checkable = true;
            state.checked = chosen;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the caller gets a bare void pointer, and with two base classes the
        // action part need not start where the object does.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || !control_->isEnabled()) return {};
        return {pressAction()};
    }
    void doAction(const QString& action) override {
        // Checked again because the control may have been disabled since the actions were listed.
        // The press takes the same path as a click, signal included.
        if (action == pressAction() && isValid() && control_->isEnabled()) control_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A QPointer turns null when the control is destroyed, which makes isValid() false instead of
    // leaving a dangling pointer.
    QPointer<SegmentedControl> control_;
    int index_;
};

// The control: a group of segments (a tab list when they switch pages).
class SegmentedControlAccessible final : public QAccessibleWidget {
public:
    explicit SegmentedControlAccessible(SegmentedControl* control)
        : QAccessibleWidget(control, QAccessible::Grouping) {}
    // Segments have no QObject whose destruction would make Qt drop their interfaces, so the group
    // must remove them.
    ~SegmentedControlAccessible() override {
        for (const QAccessible::Id id : segments_) QAccessible::deleteAccessibleInterface(id);
    }

    QAccessible::Role role() const override {
        return control()->switchesPages() ? QAccessible::PageTabList : QAccessible::Grouping;
    }
    int childCount() const override { return static_cast<int>(control()->labels().size()); }
    // The chosen segment holds the focus, not the group.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (control()->currentIndex() >= 0) state.focused = false;
        return state;
    }
    QAccessibleInterface* focusChild() const override {
        // With nothing chosen the index is -1, and child() answers null.
        return control()->hasFocus() ? child(control()->currentIndex()) : nullptr;
    }
    // Creates a segment's interface on first request and finds it again by its registered id, so
    // repeated calls give the same pointer. indexOfChild depends on that, as it compares pointers.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        auto found = segments_.constFind(index);
        if (found != segments_.constEnd()) return QAccessible::accessibleInterface(*found);
        auto* segment = new SegmentAccessible(control(), index);
        segments_.insert(index, QAccessible::registerAccessibleInterface(segment));
        return segment;
    }
    // Finds only segments that child() has already handed out; other interfaces give -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = segments_.constBegin(); it != segments_.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int index = control()->segmentAt(control()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }

private:
    // The cast holds because the constructor accepts only a SegmentedControl.
    SegmentedControl* control() const { return static_cast<SegmentedControl*>(widget()); }
    mutable QHash<int, QAccessible::Id> segments_;
};

QAccessibleInterface* segmentedControlFactory(const QString& className, QObject* object) {
    // Null tells Qt that this factory does not handle the object, so that it can try others.
    if (className != QLatin1String(SegmentedControl::staticMetaObject.className()) || object == nullptr ||
        !object->isWidgetType()) {
        return nullptr;
    }
    return new SegmentedControlAccessible(static_cast<SegmentedControl*>(object));
}

}  // namespace

void tellSegmentFocused(SegmentedControl* control) {
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(control);
    if (group == nullptr) return;
    if (QAccessibleInterface* segment = group->child(control->currentIndex())) {
        // Built from the interface, since a segment has no QObject to name in the event.
        QAccessibleEvent event(segment, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void exposeSegmentedControls() {
    // A static's initialiser runs once, so however many controls are built, the factory is
    // installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(segmentedControlFactory);
        return true;
    }();
    (void)installed;
}

void tellSegmentsChosen(SegmentedControl* control, int before, int now) {
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(control);
    if (group == nullptr) return;
    QAccessible::State changed;
    // These flags say which state changed, not its new value. Clients read that from state(), so
    // the control's index must already be the new one.
    changed.checked = !control->switchesPages();
    changed.selected = control->switchesPages();
    // Moving from 0 to 2 raises two events: one for segment 0, now off, and one for segment 2, now
    // on. An index without a segment is skipped.
    for (const int index : {before, now}) {
        if (QAccessibleInterface* segment = group->child(index)) {
            QAccessibleStateChangeEvent event(segment, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

}  // namespace talvero::uikit
