/*
 * Builds a small modal sheet in one of two shapes and waits for its answer. The constructor lays
 * out title, message and buttons, and the buttons end the dialog through accept() or reject().
 * confirmInSheet() turns that dialog result into a bool, while alertInSheet() waits and drops it.
 * In both shapes default_ is set, and the key and show handlers rely on that.
 */
#include "AlertSheet.h"

#include "ModalDialog.h"

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::KitButton;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;

AlertSheet::AlertSheet(QWidget* parent, const QString& title, const QString& message, std::optional<QString> action)
    : QDialog(parent) {
    setWindowTitle(title);
    // Window modality blocks the parent's window, so it is set only when there is a parent.
    if (parent) setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Palette::canvas());
    setPalette(background);

    auto* column = new QVBoxLayout(this);
    // As tall as its words need, no more.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    title_ = new TextLabel(title, uikit::kitFont(Typeface::display, 18, FontWeight::medium, -0.36), ColorRole::ink);
    title_->setWordWrap(true);
    // With the 24 margins on both sides this makes the sheet at least 372 + 48 = 420 wide; a long
    // title wraps and grows in height instead.
    title_->setFixedWidth(372);
    column->addWidget(title_);
    message_ = new TextLabel(message, uikit::kitFont(Typeface::body, 12), ColorRole::inkSoft);
    message_->setWordWrap(true);
    // A hidden label takes no room in the column, so an empty message leaves no gap.
    message_->setVisible(!message.isEmpty());
    column->addWidget(message_);
    column->addSpacing(12);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    if (action) {
        // Drawn as what they are: Cancel the default, the action the one that deletes.
        default_ = KitButton::signal("Cancel", true);
        action_ = KitButton::destructive(*action, true);
        connect(default_, &QAbstractButton::clicked, this, &QDialog::reject);
        connect(action_, &QAbstractButton::clicked, this, &QDialog::accept);
        buttons->addWidget(default_);
        buttons->addWidget(action_);
    } else {
        default_ = KitButton::signal("OK", true);
        connect(default_, &QAbstractButton::clicked, this, &QDialog::accept);
        buttons->addWidget(default_);
    }
    column->addLayout(buttons);
}

void AlertSheet::keyPressEvent(QKeyEvent* event) {
    // Return and Enter choose the default button, whichever button has the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        default_->click();
        return;
    }
    // Other keys keep QDialog's handling, where Escape rejects: confirmInSheet() then returns
    // false.
    QDialog::keyPressEvent(event);
}

void AlertSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Without this the focus could start on the action button, and Space would choose it.
    default_->setFocus();
}

bool confirmInSheet(QWidget* parent, const QString& title, const QString& message, const QString& action) {
    // A page gone while it asked confirmed nothing.
    return runModalDialog<bool>(new AlertSheet(parent, title, message, action),
                                [](QDialog&, int result) { return result == QDialog::Accepted; })
        .value_or(false);
}

void alertInSheet(QWidget* parent, const QString& title, const QString& message) {
    runModalDialog<bool>(new AlertSheet(parent, title, message, std::nullopt), [](QDialog&, int) { return true; });
}

}  // namespace talvero::ui
