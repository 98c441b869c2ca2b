#include "AlertNotice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace talvero::ui {

namespace {

constexpr const char* kAlertProperty = "talveroAlert";

// The notice's words: its own name, a label's text, or the texts of the
// labels it shows (a banner's message).
class AlertAccessible final : public QAccessibleWidget {
public:
    explicit AlertAccessible(QWidget* notice) : QAccessibleWidget(notice, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        const QWidget* notice = widget();
        if (!notice->accessibleName().isEmpty()) return notice->accessibleName();
        if (const auto* label = qobject_cast<const QLabel*>(notice)) return label->text();
        QStringList words;
        for (const QLabel* label : notice->findChildren<QLabel*>()) {
            if (label->isVisibleTo(notice) && !label->text().isEmpty()) words << label->text();
        }
        return words.join(' ');
    }
};

QAccessibleInterface* alertFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType() || !object->property(kAlertProperty).toBool()) return nullptr;
    return new AlertAccessible(static_cast<QWidget*>(object));
}

// Says the notice each time it shows.
class AlertShowWatcher final : public QObject {
public:
    explicit AlertShowWatcher(QWidget* notice) : QObject(notice) { notice->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) announceAlert(static_cast<QWidget*>(watched));
        return false;
    }
};

}  // namespace

void markAsAlert(QWidget* notice) {
    static const bool installed = [] {
        QAccessible::installFactory(alertFactory);
        return true;
    }();
    (void)installed;
    if (notice->property(kAlertProperty).toBool()) return;
    notice->setProperty(kAlertProperty, true);
    // An interface made before (a name set posts an event that makes one) is
    // not an alert's: the next reader gets a new one.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(notice);
        made && made->role() != QAccessible::AlertMessage) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    new AlertShowWatcher(notice);
}

void announceAlert(QWidget* notice) {
    if (notice == nullptr || !notice->isVisible()) return;
    QAccessibleEvent named(notice, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent alert(notice, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

}  // namespace talvero::ui
