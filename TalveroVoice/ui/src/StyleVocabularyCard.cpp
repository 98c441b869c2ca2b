/*
 * Lays out four setting rows once and fills them from the stored settings at each `refresh()`. The
 * switches and the menu entries write only to the settings, and the constructor hands the three
 * settings concerned to `watch()`. The menu and the button start without text, so the closing
 * `refresh()` is what first gives them any.
 */
#include "StyleVocabularyCard.h"

#include "GeneralCard.h"
#include "ToggleSwitch.h"
#include "talvero/NotificationCenter.h"
#include "talvero/pages/StyleVocabularyCard.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/KitButton.h"

namespace talvero::ui {

// Word-learned notices go out as freedesktop notifications, which ask no
// authorization: turning either switch on only stores it.
StyleVocabularyCard::StyleVocabularyCard(SettingsCard* card, SettingsCardContext context)
    : SettingsCardBody(card, context) {
    cleanup_ = new SettingsChoiceMenu({}, this);
    addRow(new SettingRow("Cleanup", std::nullopt, cleanup_, this));
    learn_ = boundSwitch([this] { return settings().learnFromCorrections.get(); },
                         [this](bool value) { settings().learnFromCorrections.set(value); }, this);
    addRow(new SettingRow("Learn from corrections", std::nullopt, learn_, this));
    notice_ = boundSwitch([this] { return settings().notifyWhenWordLearned.get(); },
                          [this](bool value) { settings().notifyWhenWordLearned.set(value); }, this);
    addRow(new SettingRow("Notify when a word is learned", std::nullopt, notice_, this));
    vocabulary_ = uikit::KitButton::quiet({}, /*compact=*/true, this);
    connect(vocabulary_, &QAbstractButton::clicked, this,
            [this] { postSettingsNotification(context_.services, notification::openVocabulary); });
    addRow(new SettingRow("Vocabulary", std::nullopt, vocabulary_, this));

    // Stands after the rows, because `refresh()` uses all four controls without checking them.
    watch(settings().cleanupModeRaw);
    watch(settings().learnFromCorrections);
    watch(settings().notifyWhenWordLearned);
    refresh();
}

void StyleVocabularyCard::refresh() {
    const CleanupMode current = pages::selectedCleanupMode(settings().cleanupModeRaw.get());
    const auto currentTitle = title(current);
    cleanup_->setText(QString::fromUtf8(currentTitle.data(), static_cast<int>(currentTitle.size())));
    // The new title may be wider or narrower, so the layout has to ask for the size again.
    cleanup_->updateGeometry();
    std::vector<ChoiceItem> items;
    for (const CleanupMode mode : allCleanupModes()) {
        const auto name = title(mode);
        // The entries are rebuilt each time so that the chosen one is marked afresh. Each action
        // holds its own copy of the mode and stores the raw value, the form `cleanupModeRaw` is
        // read in above.
        items.push_back({QString::fromUtf8(name.data(), static_cast<int>(name.size())), mode == current,
                         [this, mode] { settings().cleanupModeRaw.set(std::string(rawValue(mode))); }});
    }
    cleanup_->setItems(std::move(items));

    const bool learning = settings().learnFromCorrections.get();
    {
        // Showing a stored value is not a user's choice: without the blockers `setChecked` would
        // emit `toggled`. They end with the inner block, so the switches signal again afterwards.
        const QSignalBlocker quietLearn(learn_);
        learn_->setChecked(learning);
        const QSignalBlocker quietNotice(notice_);
        notice_->setChecked(settings().notifyWhenWordLearned.get());
    }
    // Without learning the notice switch is only greyed out; its stored value stays and is still
    // shown.
    notice_->setEnabled(learning);
    // Not a live query: counted again at each redraw of the card.
    vocabulary_->setText(QString::fromStdString(
        pages::vocabularyButtonTitle(pages::vocabularyEntryCount(context_.services.model.context))));
}

}  // namespace talvero::ui
