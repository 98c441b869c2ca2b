#pragma once
// The placeholder of an empty list: a symbol on a disc, a title, a message and
// an optional compact quiet button. Texts are plain. Main thread only.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace talvero::uikit {

class KitButton;

class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    using Action = std::pair<QString, std::function<void()>>;

    EmptyStateView(const QString& icon, const QString& title, const QString& message,
                   std::optional<Action> action = std::nullopt, QWidget* parent = nullptr);

    // The action's button, or null.
    KitButton* actionButton() const { return button_; }

private:
    KitButton* button_ = nullptr;
};

}  // namespace talvero::uikit
