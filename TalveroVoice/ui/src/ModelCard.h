#pragma once
// The "Model" card: keep the engine ready, the default model and the idle
// unload with its minutes. Main thread only.

#include "SettingsCardKit.h"

namespace talvero::ui {

class SettingsChoiceMenu;

class ModelCard : public SettingsCardBody {
    Q_OBJECT
public:
    ModelCard(SettingsCard* card, SettingsCardContext context);
    SettingsChoiceMenu* defaultModelMenu() const { return defaultModel_; }
    SettingsChoiceMenu* idleMinutesMenu() const { return idleMinutes_; }

protected:
    void refresh() override;

private:
    SettingsChoiceMenu* defaultModel_ = nullptr;
    SettingsChoiceMenu* idleMinutes_ = nullptr;
};

}  // namespace talvero::ui
