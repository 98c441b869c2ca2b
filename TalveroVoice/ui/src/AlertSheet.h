#pragma once
// The sheet the pages ask and warn with: its question or title drawn inside
// it (a window manager may draw no title bar, and none runs on some
// desktops), the message under it, and its buttons, in the looks of the
// application's other sheets. A confirmation offers Cancel, drawn as the
// default, which Return, Enter, Escape and Space choose, and the action (every
// confirmation asks before something is deleted), drawn as destructive, which
// only a click or the keyboard on the action itself chooses; an alert offers
// OK. Main thread only.

#include <QDialog>
#include <QString>

#include <optional>

namespace talvero::uikit {
class KitButton;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class AlertSheet : public QDialog {
    Q_OBJECT
public:
    // `action`: the confirmation's action ("Delete"); none: an alert.
    AlertSheet(QWidget* parent, const QString& title, const QString& message, std::optional<QString> action);

    uikit::TextLabel* titleLabel() const { return title_; }
    uikit::TextLabel* messageLabel() const { return message_; }
    // Cancel in a confirmation, OK in an alert.
    uikit::KitButton* defaultButton() const { return default_; }
    // The confirmation's action; null in an alert.
    uikit::KitButton* actionButton() const { return action_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    uikit::TextLabel* title_ = nullptr;
    uikit::TextLabel* message_ = nullptr;
    uikit::KitButton* default_ = nullptr;
    uikit::KitButton* action_ = nullptr;
};

// Shows a confirmation and waits: true only when its action was chosen.
bool confirmInSheet(QWidget* parent, const QString& title, const QString& message, const QString& action);
// Shows an alert and waits until it is dismissed.
void alertInSheet(QWidget* parent, const QString& title, const QString& message);

}  // namespace talvero::ui
