/*
 * Finds a visible button held down below a widget and lets a caller wait for its release. Both
 * public functions use the same search, which looks at descendants and not at the root itself.
 */
#include "talvero/uikit/PressedButton.h"

#include <QAbstractButton>
#include <QWidget>

namespace talvero::uikit {
namespace {

QAbstractButton* pressedButton(const QWidget* root) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isDown() && button->isVisible()) return button;
    }
    return nullptr;
}

}  // namespace

bool holdsPressedButton(const QWidget* root) { return pressedButton(root) != nullptr; }

// Returns false and drops `then` when nothing is pressed. Otherwise `then` runs at most once, and
// not at all if root is destroyed first.
bool afterPressEnds(QWidget* root, std::function<void()> then) {
    QAbstractButton* button = pressedButton(root);
    if (!button) return false;
    // Queued: the click the release makes is handled first.
    QObject::connect(button, &QAbstractButton::released, root, [then = std::move(then)] { then(); },
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    return true;
}

}  // namespace talvero::uikit
