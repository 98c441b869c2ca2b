#pragma once
// The "Vurer commands" card: the spoken commands switch, five hint rows
// (dimmed while commands are off) and the example. Main thread only.

#include "SettingsCardKit.h"

class QGraphicsOpacityEffect;

namespace talvero::ui {

class VoiceCommandsCard : public SettingsCardBody {
    Q_OBJECT
public:
    VoiceCommandsCard(SettingsCard* card, SettingsCardContext context);
    QWidget* hintList() const { return hints_; }
    double hintOpacity() const;

protected:
    void refresh() override;

private:
    QWidget* hints_ = nullptr;
    QGraphicsOpacityEffect* dimming_ = nullptr;
};

}  // namespace talvero::ui
