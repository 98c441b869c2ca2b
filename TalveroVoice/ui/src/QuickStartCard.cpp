/*
 * Builds the card's three rows and keeps them in step with the settings and the desktop. The
 * constructor makes each row's control and passes it to makeStep, which lays out the row and hands
 * back its caption label; it then registers what the card watches and calls refresh once. Data
 * goes round one way: a control writes its setting, and refresh reads the settings back into the
 * controls and captions. Only the microphone test writes straight to a label, and refresh leaves
 * that label alone, so a test's result stays when something else changes.
 */
#include "QuickStartCard.h"

#include "talvero/AudioDevices.h"
#include "talvero/DictationActivation.h"
#include "talvero/desktop/QtTimerScheduler.h"
#include "talvero/pages/QuickStartCard.h"
#include "talvero/HotkeyManager.h"
#include "talvero/pages/DesktopAccessTexts.h"
#include "talvero/ui/KeyComboBadge.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvero::ui {

// The step number in an accent disc.
class StepNumberBadge : public QWidget {
public:
    StepNumberBadge(QString number, QWidget* parent) : QWidget(parent), number_(std::move(number)) {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole stroke
        // inside the 24 by 24 widget: the ellipse is 23 across and its outline reaches exactly to
        // the edges.
        const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(uikit::withOpacity(uikit::Palette::signal(), 0.18), 1));
        painter.setBrush(uikit::withOpacity(uikit::Palette::signal(), 0.1));
        painter.drawEllipse(disc);
        painter.setFont(uikit::kitFont(uikit::Typeface::systemMono, 10, uikit::FontWeight::semibold));
        painter.setPen(uikit::Palette::signalText());
        painter.drawText(rect(), Qt::AlignCenter, number_);
    }

private:
    QString number_;
};

QuickStartCard::QuickStartCard(SettingsCard* card, SettingsCardContext context)
    : SettingsCardBody(card, context) {
    setContentsMargins(0, 2, 0, 2);
    const auto steps = pages::quickStartSteps(settings().pushToTalk.get());
    // The size goes along because a string_view need not end in a null character.
    auto text = [](std::string_view view) { return QString::fromUtf8(view.data(), static_cast<int>(view.size())); };

    microphones_ = new SettingsChoiceMenu("System Default", this);
    // microphoneDetail_ is still null here; makeStep fills it through its reference parameter. The
    // other two captions work the same way, so refresh must not run before all three rows exist.
    addRow(makeStep("1", text(steps[0].title), microphoneDetail_, microphones_), /*rule=*/false);

    // The segments' order is a contract: the handler looks the index up in
    // allDictationActivations(), and refresh selects 1 for hold and 0 for tap. Reordering the
    // labels alone would store the opposite choice.
    activation_ = new uikit::SegmentedControl({"Tap", "Hold"}, 0, this);
    activation_->setFixedWidth(132);
    connect(activation_, &uikit::SegmentedControl::currentIndexChanged, this, [this](int index) {
        settings().pushToTalk.set(isPushToTalk(allDictationActivations().at(static_cast<std::size_t>(index))));
        context_.model.hapticTap();
    });
    addRow(makeStep("2", text(steps[1].title), activationDetail_, activation_), /*rule=*/false);

    // Step 3 has two controls, so they share one holder widget that makeStep can place like a
    // single control.
    auto* trailing = new QWidget(this);
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    badge_ = new KeyComboBadge(KeyCombo{}, trailing);
    row->addWidget(badge_);
    test_ = uikit::KitButton::quiet("Test", /*compact=*/true, trailing);
    test_->setToolTip("Record a two-second microphone test");
    connect(test_, &QAbstractButton::clicked, this, [this] {
        auto& scheduler = context_.services.scheduler;
        // Made on the first click if the services brought none, and stored through the reference
        // so that later clicks use the same one.
        if (!scheduler) scheduler = std::make_shared<desktop::QtTimerScheduler>();
        // What it found shows under the step, in place of its caption.
        testRun_ = pages::startMicrophoneTest(context_.services.env, scheduler, [this](const std::string& told) {
            // The caption is read when the message arrives, not when the test starts, so it fits
            // the push-to-talk setting of that moment. An empty message puts the caption back.
            const auto caption = pages::quickStartSteps(settings().pushToTalk.get()).at(2).detail;
            testDetail_->setText(told.empty() ? QString::fromUtf8(caption.data(), static_cast<int>(caption.size()))
                                              : QString::fromStdString(told));
        });
    });
    row->addWidget(test_);
    addRow(makeStep("3", text(steps[2].title), testDetail_, trailing), /*rule=*/false);

    watch(settings().microphoneUID);
    // Permissions and hotkeys are optional: without them the card has less to watch, and refresh
    // falls back to defaults.
    if (const auto& permissions = context_.services.model.permissions) watch(permissions->microphone);
    watch(settings().pushToTalk);
    watch(settings().shortcuts);
    // What the desktop binds (Wayland's portal) is the shortcut to press.
    if (const auto hotkeys = context_.services.hotkeys.lock()) watch(hotkeys->desktopBindings);
    connect(&context_.model, &pages::ViewModel::changed, this, [this] { refresh(); });
    // Fills in what the rows were built without: the microphone's name, the menu's items and the
    // shortcut's keys.
    refresh();
}

// The number is both the text in the disc and the key to the caption: "2" becomes index 1 of the
// steps. Text that is not a number converts to 0, wraps to a huge index and makes at() throw.
// `detail` is an output; `trailing` passes to the new row, which destroys it along with itself.
QWidget* QuickStartCard::makeStep(const QString& number, const QString& title, uikit::TextLabel*& detail,
                                  QWidget* trailing) {
    auto* step = new QWidget(this);
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    row->addWidget(new StepNumberBadge(number, step), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new uikit::TextLabel(title, uikit::kitFont(uikit::Typeface::body, 12, uikit::FontWeight::medium),
                                          uikit::ColorRole::ink, step));
    const auto steps = pages::quickStartSteps(settings().pushToTalk.get());
    const auto view = steps.at(static_cast<std::size_t>(number.toInt() - 1)).detail;
    detail = new uikit::TextLabel(QString::fromUtf8(view.data(), static_cast<int>(view.size())),
                                  uikit::kitFont(uikit::Typeface::body, 10), uikit::ColorRole::inkMuted, step);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    // The stretch of 1 gives the texts all the spare width, which holds the control at the right
    // edge and lets a long caption wrap.
    row->addLayout(texts, 1);
    row->addSpacing(14);
    trailing->setParent(step);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
    return step;
}

// Rewrites everything that depends on state, whichever value changed, and writes no setting
// itself.
void QuickStartCard::refresh() {
    // An empty uid stands for the system default, which is what the menu's first item stores.
    const std::string uid = settings().microphoneUID.get();
    const auto& devices = context_.model.microphones();
    microphones_->setText(QString::fromStdString(pages::selectedMicrophoneName(devices, uid)));
    // A new name can change the width the menu asks for, so the layout has to measure it again.
    microphones_->updateGeometry();
    std::vector<ChoiceItem> items;
    items.push_back({"System Default", false, [this] { settings().microphoneUID.set(std::string()); }});
    items.push_back(ChoiceItem::separator());
    for (const auto& device : devices) {
        // The empty check keeps a device that reports no uid from matching while the system
        // default is chosen. The uid is copied into the action, which may run after the device
        // list has changed.
        items.push_back({QString::fromStdString(device.name), !uid.empty() && device.uid == uid,
                         [this, chosen = device.uid] { settings().microphoneUID.set(chosen); }});
    }
    microphones_->setItems(std::move(items));
    const auto& permissions = context_.services.model.permissions;
    microphoneDetail_->setText(QString::fromStdString(pages::quickStartMicrophoneDetail(
        permissions ? permissions->microphone.get() : PermissionsCenter::MicrophoneState::notDetermined,
        permissions && permissions->canOpenSoundSettings())));

    const bool hold = settings().pushToTalk.get();
    {
        // Without the blocker, showing a changed setting would emit currentIndexChanged, and the
        // handler would store the setting again and give a haptic tap nobody caused.
        const QSignalBlocker quiet(activation_);
        activation_->setCurrentIndex(hold ? 1 : 0);
    }
    const auto detail = pages::quickStartSteps(hold).at(1).detail;
    activationDetail_->setText(QString::fromUtf8(detail.data(), static_cast<int>(detail.size())));
    // The locked pointer lives until the end of this full expression, so the raw pointer is good
    // for the call only; it is null once the hotkeys are gone.
    const auto trigger = pages::dictationTrigger(settings().keyCombo(ShortcutAction::dictation),
                                                 permissions && permissions->accessibility.get(),
                                                 context_.services.hotkeys.lock().get());
    badge_->setKeys(trigger.keys);
    badge_->setVisible(!trigger.keys.empty());
}

}  // namespace talvero::ui
