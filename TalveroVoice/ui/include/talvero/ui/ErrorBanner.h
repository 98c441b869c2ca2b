#pragma once
// A failed dictation's message (wrapped, never cut) with an optional "Retry",
// further actions and a close button. Main thread only.

#include <QString>
#include <QWidget>

class QHBoxLayout;

#include <functional>
#include <optional>

namespace talvero::uikit {
class KitButton;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class ErrorBanner : public QWidget {
    Q_OBJECT
public:
    // `onDismiss`: the close button's action; the home page passes
    // pages::dismissFailure on the application state.
    ErrorBanner(const QString& message, std::optional<std::function<void()>> onRetry,
                std::function<void()> onDismiss, QWidget* parent = nullptr);

    // A quiet button after the others, before the close button.
    uikit::KitButton* addAction(const QString& title, std::function<void()> action);

    uikit::KitButton* retryButton() const { return retry_; }  // null without onRetry
    uikit::KitButton* closeButton() const { return close_; }
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
    uikit::TextLabel* message_;
    uikit::KitButton* retry_ = nullptr;
    uikit::KitButton* close_;
};

}  // namespace talvero::ui
