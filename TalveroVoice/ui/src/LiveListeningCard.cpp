/*
 * Ties the live listening setting and the environment's live state to a switch, a status row and
 * two buttons. User actions go out through the pages functions, and refresh() brings the state
 * back by reading the setting and the environment again. The environment may be null, and then the
 * card works from the stored setting alone.
 */
#include "LiveListeningCard.h"

#include "ToggleSwitch.h"
#include "talvero/AppEnvironment.h"
#include "talvero/pages/LiveListeningCard.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>

namespace talvero::ui {

LiveListeningCard::LiveListeningCard(SettingsCard* card, SettingsCardContext context)
    : SettingsCardBody(card, context) {
    background_ = boundSwitch([this] { return settings().liveModeEnabled.get(); },
                              [this](bool value) {
                                  // With an environment the change goes through setLiveMode;
                                  // without one, only the stored value is written.
                                  if (context_.services.env) {
                                      pages::setLiveMode(*context_.services.env, value);
                                  } else {
                                      settings().liveModeEnabled.set(value);
                                  }
                              },
                              this);
    addRow(new SettingRow("Listen in the background",
                          QString("Keeps the microphone open and inserts each finished sentence at the cursor. Uses "
                                  "more CPU while active and pauses when other audio plays."),
                          background_, this));

    statusRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(statusRow_);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(10);
    dot_ = new StatusDot(uikit::ColorRole::warningText, statusRow_);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    statusText_ = new uikit::TextLabel({}, uikit::kitFont(uikit::Typeface::body, 11, uikit::FontWeight::medium),
                                       uikit::ColorRole::inkSoft, statusRow_);
    row->addWidget(statusText_);
    row->addStretch(1);
    stop_ = uikit::KitButton::quiet("Stop", /*compact=*/true, statusRow_);
    start_ = uikit::KitButton::signal("Start", /*compact=*/true, statusRow_);
    connect(stop_, &QAbstractButton::clicked, this, [this] {
        // Without an environment a click does nothing, here and for Start below.
        if (context_.services.env) pages::stopLiveFromCard(*context_.services.env);
    });
    connect(start_, &QAbstractButton::clicked, this, [this] {
        if (context_.services.env) pages::startLiveFromCard(*context_.services.env);
    });
    row->addWidget(stop_);
    row->addWidget(start_);
    addRow(statusRow_);

    for (const auto& option : pages::liveOptionRows()) addSwitchRow(option);

    watch(settings().liveModeEnabled);
    // Both live values belong to the environment, so without one the setting is all there is to
    // watch.
    if (const auto& env = context_.services.env) {
        watch(env->isLiveListening);
        watch(env->liveStatus);
    }
    // Comes last because refresh() uses the switch, the dot, the text and both buttons without
    // checking them for null.
    refresh();
}

void LiveListeningCard::refresh() {
    {
        // Signals are held back for this block, so showing the stored value is not taken for a
        // user's flip and sent through the switch's setter.
        const QSignalBlocker quiet(background_);
        background_->setChecked(settings().liveModeEnabled.get());
    }
    const auto& env = context_.services.env;
    // A null environment counts as not listening, with "Off" as its status text.
    const auto status = pages::liveStatusRow(env && env->isLiveListening.get(), settings().liveModeEnabled.get(),
                                             env ? env->liveStatus.get() : std::string("Off"));
    setRowVisible(statusRow_, status.has_value());
    // With no status the row is hidden and keeps its last contents; going on would dereference an
    // empty optional.
    if (!status) return;
    dot_->setRole(status->listening ? uikit::ColorRole::successText : uikit::ColorRole::warningText);
    statusText_->setText(QString::fromStdString(status->text));
    stop_->setVisible(status->listening);
    start_->setVisible(!status->listening);
}

}  // namespace talvero::ui
