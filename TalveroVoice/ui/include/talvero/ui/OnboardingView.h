#pragma once
// The welcome guide as a window-modal sheet: progress dots and Skip, the
// step's symbol, title and subtitle, its body (feature chips, microphone,
// trigger or engine card) and Back with the primary button. Escape and the
// window's close button do nothing: the guide ends only through its model's
// finish (Skip or the last step). Main thread only.

#include <QAbstractButton>
#include <QDialog>

class QVBoxLayout;

namespace talvero::pages {
class OnboardingModel;
}
namespace talvero::uikit {
class KitButton;
}

namespace talvero::ui {

class OnboardingView : public QDialog {
    Q_OBJECT
public:
    // The model is owned by the view.
    explicit OnboardingView(pages::OnboardingModel* model, QWidget* parent = nullptr);
    pages::OnboardingModel& model() const { return *model_; }
    uikit::KitButton* primaryButton() const { return primary_; }
    uikit::KitButton* backButton() const { return back_; }
    QAbstractButton* skipButton() const { return skip_; }
    // Closes the sheet (the presenter's onFinish).
    void close();

    void reject() override;  // Escape: ignored

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* stepBody();

    pages::OnboardingModel* model_;
    QWidget* dots_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    uikit::KitButton* primary_ = nullptr;
    uikit::KitButton* back_ = nullptr;
    QAbstractButton* skip_ = nullptr;
    bool closing_ = false;
};

}  // namespace talvero::ui
