/*
 * Builds the stacked rows inside a settings card and the controls those rows hold. A body keeps
 * two parallel lists, one of rows and one of the hairlines above them, so that a row and its line
 * can be shown or hidden together. The two switch builders differ in what they follow: a linked
 * switch tracks a setting in both directions, while a bound switch asks its reader again after
 * each flip.
 */
#include "SettingsCardKit.h"

#include "ToggleSwitch.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Hairline.h"

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

namespace talvero::ui {

SettingsCardBody::SettingsCardBody(SettingsCard* card, SettingsCardContext context)
    : SettingsCardBody(static_cast<QWidget*>(card), context) {
    // The layout takes the body over from the card it was first parented to, since Qt makes a
    // laid-out widget a child of the widget that owns the layout.
    card->content()->addWidget(this);
}

SettingsCardBody::SettingsCardBody(QWidget* parent, SettingsCardContext context) : QWidget(parent), context_(context) {
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
}

void SettingsCardBody::addRow(QWidget* row, bool rule) {
    QWidget* hairline = nullptr;
    if (rule && !rowWidgets_.empty()) {
        hairline = new uikit::Hairline(this);
        rows_->addWidget(hairline);
    }
    row->setParent(this);
    rows_->addWidget(row);
    // Pushed even when null, so that index i means the same row in both lists: three rows added
    // with the default rule leave null, line, line.
    hairlines_.push_back(hairline);
    rowWidgets_.push_back(row);
}

void SettingsCardBody::setRowVisible(QWidget* row, bool visible) {
    for (std::size_t i = 0; i < rowWidgets_.size(); ++i) {
        if (rowWidgets_[i] != row) continue;
        row->setVisible(visible);
        if (hairlines_[i]) hairlines_[i]->setVisible(visible);
    }
}

QWidget* SettingsCardBody::addSwitchRow(const pages::SettingSwitchRow& row) {
    auto* toggle = linkedSwitch(context_.settings().*row.setting, this);
    auto* widget = new SettingRow(QString::fromUtf8(row.title.data(), static_cast<int>(row.title.size())),
                                  row.detail ? std::optional<QString>(QString::fromUtf8(
                                                   row.detail->data(), static_cast<int>(row.detail->size())))
                                             : std::nullopt,
                                  toggle, this);
    addRow(widget);
    return widget;
}

// The label starts empty and nothing ties it to the slider here, so the caller has to write the
// value text and follow the slider. The label's fixed width keeps the slider in place as the text
// changes length.
ValueSlider makeValueSlider(int minimum, int maximum, int width, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(minimum, maximum);
    slider->setFixedWidth(width);
    uikit::addFocusRing(slider, {6});
    layout->addWidget(slider);
    auto* label = new uikit::TextLabel({}, uikit::kitFont(uikit::Typeface::mono, 9, uikit::FontWeight::regular, 0.72),
                                       uikit::ColorRole::inkMuted, row);
    label->setFixedWidth(34);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(label);
    return {row, slider, label};
}

// The initial state is set before connecting, so it is not written back to the setting. The lambda
// holds the setting by reference, so the setting must outlive the switch.
ToggleSwitch* linkedSwitch(Setting<bool>& setting, QWidget* parent) {
    auto* toggle = new ToggleSwitch(parent);
    toggle->setChecked(setting.get());
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [&setting](bool on) { setting.set(on); });
    // The holder is a child of the switch, so the subscription ends with it. A change from
    // elsewhere is shown with signals blocked; otherwise toggled would write the value straight
    // back.
    new SubscriptionHolder(toggle, setting.observe([toggle = QPointer(toggle)](bool on) {
        if (!toggle || toggle->isChecked() == on) return;
        const QSignalBlocker quiet(toggle.data());
        toggle->setChecked(on);
    }));
    return toggle;
}

ToggleSwitch* boundSwitch(std::function<bool()> read, std::function<void(bool)> write, QWidget* parent) {
    auto* toggle = new ToggleSwitch(parent);
    toggle->setChecked(read());
    QObject::connect(toggle, &QAbstractButton::toggled, toggle,
                     [toggle, read = std::move(read), write = std::move(write)](bool on) {
                         write(on);
                         // A write may not take: if the user flips to on and read() still gives
                         // false, the switch falls back to off. Blocking signals keeps that
                         // correction from calling write(false).
                         const QSignalBlocker quiet(toggle);
                         toggle->setChecked(read());
                     });
    return toggle;
}

}  // namespace talvero::ui
