#pragma once
// The welcome guide as a window-modal sheet: progress dots and Skip, the
// step's symbol, title and subtitle, its body (feature chips, microphone,
// trigger or engine card) and Back with the primary button. Escape and the
// window's close button do nothing: the guide ends only through its model's
// finish (Skip or the last step). Main thread only.

#include "talvero/ui/ShortcutRecorderField.h"

#include <QAbstractButton>
#include <QDialog>

class QVBoxLayout;

namespace talvero::pages {
class OnboardingModel;
}
namespace talvero::uikit {
class KitButton;
class SegmentedControl;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class KeyComboBadge;

class OnboardingView : public QDialog {
    Q_OBJECT
public:
    // The model is owned by the view; `recorder` serves the trigger step's
    // shortcut recorder (the hot-key manager's capture flag, trust, its timer).
    explicit OnboardingView(pages::OnboardingModel* model, ShortcutRecorderServices recorder = {},
                            QWidget* parent = nullptr);
    pages::OnboardingModel& model() const { return *model_; }
    uikit::KitButton* primaryButton() const { return primary_; }
    uikit::KitButton* backButton() const { return back_; }
    QAbstractButton* skipButton() const { return skip_; }
    // The trigger step's recorder and badge; null on the other steps.
    ShortcutRecorderField* recorderField() const { return trigger_.recorder; }
    KeyComboBadge* shortcutBadge() const { return trigger_.badge; }
    // Closes the sheet (the presenter's onFinish).
    void close();

    void reject() override;  // Escape: ignored

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* stepBody();
    QWidget* triggerCard();
    void refreshTriggerCard();

    // The trigger step's live parts: while that step stays, a change updates
    // them in place, so a recording in progress is not torn down.
    struct TriggerCard {
        KeyComboBadge* badge = nullptr;
        uikit::SegmentedControl* picker = nullptr;
        uikit::TextLabel* caption = nullptr;
        ShortcutRecorderField* recorder = nullptr;
    };

    pages::OnboardingModel* model_;
    ShortcutRecorderServices recorderServices_;
    TriggerCard trigger_;
    int builtStep_ = -1;
    bool rebuildAfterPress_ = false;  // a rebuild waits for a press to end
    QWidget* dots_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    uikit::KitButton* primary_ = nullptr;
    uikit::KitButton* back_ = nullptr;
    QAbstractButton* skip_ = nullptr;
    bool closing_ = false;
};

}  // namespace talvero::ui
