/*
 * Builds the rows for saving history, choosing how long transcripts are kept, and deleting them. A
 * menu choice writes retentionDays, which the card watches, and refresh() then puts the matching
 * text on the menu.
 */
#include "HistoryCard.h"

#include "talvero/pages/HistoryCard.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/KitButton.h"

namespace talvero::ui {

HistoryCard::HistoryCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    addSwitchRow({"Save history", std::nullopt, &SettingsStore::historyEnabled});
    retention_ = new SettingsChoiceMenu({}, this);
    std::vector<ChoiceItem> items;
    for (const auto& [itemTitle, days] : pages::retentionItems()) {
        // The init-capture gives each action its own copy of days, independent of the loop.
        items.push_back({QString::fromUtf8(itemTitle.data(), static_cast<int>(itemTitle.size())), false,
                         [this, value = days] { settings().retentionDays.set(value); }});
    }
    retention_->setItems(std::move(items));
    addRow(new SettingRow("Keep transcripts", std::nullopt, retention_, this));
    delete_ = uikit::KitButton::quiet("Delete", /*compact=*/true, this);
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        // The card deletes nothing itself; without this callback a click has no effect.
        if (context_.confirmDeleteHistory) context_.confirmDeleteHistory();
    });
    addRow(new SettingRow("Delete all transcripts", std::nullopt, delete_, this));
    watch(settings().retentionDays);
    refresh();
}

void HistoryCard::refresh() {
    retention_->setText(QString::fromStdString(pages::retentionText(settings().retentionDays.get())));
    // The new text may need another width, so the layout is asked to measure the menu again.
    retention_->updateGeometry();
}

}  // namespace talvero::ui
