/*
 * Builds the rows of sound settings and keeps them in step with the settings store. A control
 * writes its setting, and refresh() copies the stored values back into the controls; the
 * constructor watches the settings that refresh() reads. cueMenus_ is filled in the order of
 * pages::cuePickerRows(), and refresh() depends on that order to find the setting of a menu by its
 * index.
 */
#include "SoundCard.h"

#include "ToggleSwitch.h"
#include "talvero/SoundFeedback.h"
#include "talvero/pages/SoundCard.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QSlider>

#include <cmath>

namespace talvero::ui {

SoundCard::SoundCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    addSwitchRow({"Dictation sounds", "Short cues when dictation starts, finishes or needs attention.",
                  &SettingsStore::dictationSounds});

    const ValueSlider volume = makeValueSlider(0, 20, 120, this);  // twentieths: 0 to 1 by 0.05
    volume_ = volume.slider;
    volumeLabel_ = volume.label;
    // Step 7, for example, is stored as 0.35.
    connect(volume_, &QSlider::valueChanged, this, [this](int steps) { settings().soundVolume.set(steps / 20.0); });
    addRow(new SettingRow("Volume", QString("Applies to the optional dictation cues."), volume.row, this));

    for (const auto& row : pages::cuePickerRows()) {
        auto* picker = new QWidget(this);
        auto* pickerRow = new QHBoxLayout(picker);
        pickerRow->setContentsMargins(0, 0, 0, 0);
        pickerRow->setSpacing(6);
        auto* menu = new SettingsChoiceMenu({}, picker);
        pickerRow->addWidget(menu);
        auto* play = uikit::KitButton::icon("play.fill", 26, QString::fromStdString(pages::previewHelpText(row.title)),
                                            picker);
        play->setSymbolPoints(9);
        const QString title = QString::fromUtf8(row.title.data(), static_cast<int>(row.title.size()));
        // Captures which setting to read, not its value, so a click plays the sound chosen at that
        // moment.
        connect(play, &QAbstractButton::clicked, this, [this, setting = row.setting] {
            preview((settings().*setting).get());
        });
        pickerRow->addWidget(play);
        cueMenus_.push_back(menu);
        previews_.push_back(play);
        addRow(new SettingRow(title, std::nullopt, picker, this));
        watch(settings().*row.setting);
    }

    addSwitchRow({"Tell me when no speech is heard", "Shows a quiet notice and plays the attention sound.",
                  &SettingsStore::tellWhenNoSpeech});
    capsule_ = new SettingsChoiceMenu({}, this);
    addRow(new SettingRow("Capsule position", QString("Where the recording and live capsules appear."), capsule_, this));

    watch(settings().dictationSounds);
    watch(settings().soundVolume);
    watch(settings().capsulePositionRaw);
    // Has to come last: it uses the slider, its label and the capsule menu without null checks,
    // and gives the menus their first items.
    refresh();
}

// A sound service passed in the context comes first; the shared one is the fallback.
SoundFeedback& SoundCard::sounds() const {
    return context_.services.sounds ? *context_.services.sounds : SoundFeedback::shared();
}

void SoundCard::preview(const std::string& name) { sounds().preview(name, settings().soundVolume.get()); }

void SoundCard::refresh() {
    const double volume = settings().soundVolume.get();
    {
        // Without the blocker, setValue() would emit valueChanged and write the rounded step back
        // to the store: a stored 0.33 gives 6.6, so step 7, and would turn into 0.35 merely by
        // being shown.
        const QSignalBlocker quiet(volume_);
        // Values outside 0 to 1 are clamped, so 1.4 shows as step 20. NaN and infinity go to 0
        // first, because clamp() lets NaN through and lround() has no defined result for it.
        volume_->setValue(std::isfinite(volume) ? static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 20)) : 0);
    }
    volume_->setEnabled(settings().dictationSounds.get());
    // Given the stored value itself, not the slider's clamped and rounded one.
    volumeLabel_->setText(QString::fromStdString(pages::volumeLabel(volume)));

    const std::vector<std::string> names = pages::cueSoundsByTitle(sounds().availableSounds());
    for (std::size_t i = 0; i < cueMenus_.size(); ++i) {
        const auto setting = pages::cuePickerRows()[i].setting;
        const std::string current = (settings().*setting).get();
        // The title comes from the stored name, so it shows even when that name is not among the
        // available sounds; then no item below matches it.
        cueMenus_[i]->setText(QString::fromStdString(pages::cueSoundTitle(current)));
        cueMenus_[i]->updateGeometry();
        std::vector<ChoiceItem> items;
        for (const auto& name : names) {
            // The name is copied into the action, which runs long after this list of names is
            // gone. Choosing a sound stores it and also plays it at the stored volume.
            items.push_back({QString::fromStdString(pages::cueSoundTitle(name)), name == current, [this, setting, name] {
                                 (settings().*setting).set(name);
                                 preview(name);
                             }});
        }
        cueMenus_[i]->setItems(std::move(items));
    }

    const CapsulePosition position = pages::selectedCapsulePosition(settings().capsulePositionRaw.get());
    const auto positionTitle = title(position);
    capsule_->setText(QString::fromUtf8(positionTitle.data(), static_cast<int>(positionTitle.size())));
    capsule_->updateGeometry();
    std::vector<ChoiceItem> positions;
    for (const CapsulePosition candidate : allCapsulePositions()) {
        const auto name = title(candidate);
        positions.push_back({QString::fromUtf8(name.data(), static_cast<int>(name.size())), candidate == position,
                             [this, candidate] { settings().capsulePositionRaw.set(std::string(rawValue(candidate))); }});
    }
    capsule_->setItems(std::move(positions));
}

}  // namespace talvero::ui
