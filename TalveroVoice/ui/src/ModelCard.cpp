/*
 * Builds the card's rows once in the constructor; from then on `refresh` alone brings the two
 * menus in step with the settings. A choice only writes a setting, and the watches on the settings
 * are what bring the new value back to the card.
 */
#include "ModelCard.h"

#include "ToggleSwitch.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/pages/ModelCard.h"
#include "talvero/ui/SettingsComponents.h"

#include <QHBoxLayout>

namespace talvero::ui {

ModelCard::ModelCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    addSwitchRow({"Keep engine ready", "Loads the model at launch so live text appears immediately. Uses more memory.",
                  &SettingsStore::preloadModel});
    defaultModel_ = new SettingsChoiceMenu({}, this);
    addRow(new SettingRow("Default model", std::nullopt, defaultModel_, this));

    auto* idle = new QWidget(this);
    auto* idleRow = new QHBoxLayout(idle);
    idleRow->setContentsMargins(0, 0, 0, 0);
    idleRow->setSpacing(8);
    idleMinutes_ = new SettingsChoiceMenu({}, idle);
    std::vector<ChoiceItem> minutes;
    for (const int choice : pages::idleMinuteChoices()) {
        minutes.push_back({QString::fromStdString(pages::idleMinutesText(choice)), false,
                           [this, choice] { settings().idleUnloadMinutes.set(choice); }});
    }
    idleMinutes_->setItems(std::move(minutes));
    idleRow->addWidget(idleMinutes_);
    idleRow->addWidget(linkedSwitch(settings().unloadModelWhenIdle, idle));
    addRow(new SettingRow("Unload model when idle", std::nullopt, idle, this));

    // These are the three settings `refresh` reads; another one read there needs its own watch
    // here. The first `refresh` comes last because it uses both menus.
    watch(settings().defaultModelID);
    watch(settings().unloadModelWhenIdle);
    watch(settings().idleUnloadMinutes);
    refresh();
}

void ModelCard::refresh() {
    const std::string current = settings().defaultModelID.get();
    defaultModel_->setText(QString::fromStdString(pages::defaultModelMenuText(current)));
    defaultModel_->updateGeometry();
    // The mark on the current model is fixed when an item is made, so a new choice needs new
    // items.
    std::vector<ChoiceItem> items;
    for (const ModelDescriptor* row : pages::defaultModelItems()) {
        items.push_back({QString::fromStdString(row->name), row->id == current,
                         [this, id = row->id] { settings().defaultModelID.set(id); }});
    }
    defaultModel_->setItems(std::move(items));
    idleMinutes_->setVisible(settings().unloadModelWhenIdle.get());
    // Set even while hidden, so the text is right when the switch brings the menu back.
    idleMinutes_->setText(QString::fromStdString(pages::idleMinutesText(settings().idleUnloadMinutes.get())));
    idleMinutes_->updateGeometry();
}

}  // namespace talvero::ui
