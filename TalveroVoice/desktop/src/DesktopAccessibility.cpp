/*
 * Reports what has the keyboard focus and what is selected there, and replaces that selection,
 * through callables fixed at construction. Each query asks the focus source afresh, so two calls
 * in a row may describe different elements.
 */
#include "talvero/desktop/DesktopAccessibility.h"

#include "platform/desktop/FocusedAccessible.h"

#include <QClipboard>
#include <QGuiApplication>

#include <utility>

namespace talvero::desktop {

// An empty `focus` or `writer` falls back to the platform function, while an empty `trusted` is
// kept and makes isTrusted() false.
DesktopAccessibility::DesktopAccessibility(std::function<bool()> trusted, FocusSource focus, SelectionWriter writer)
    : trusted_(std::move(trusted)),
      focus_(focus ? std::move(focus) : FocusSource(platform::desktop::focusedAccessible)),
      writer_(writer ? std::move(writer) : SelectionWriter(platform::desktop::replaceFocusedSelection)) {}

bool DesktopAccessibility::isTrusted() { return trusted_ && trusted_(); }

FocusedElement DesktopAccessibility::focusedElement() {
    const auto focused = focus_();
    // Unknown means no focused element was reported; `other` means one was, but neither text nor
    // password.
    if (!focused) return FocusedElement::unknown;
    switch (focused->kind) {
    case platform::desktop::FocusedAccessible::Kind::password:
        return FocusedElement::passwordField;
    case platform::desktop::FocusedAccessible::Kind::text:
        return FocusedElement::textField;
    case platform::desktop::FocusedAccessible::Kind::other:
        break;
    }
    return FocusedElement::other;
}

std::optional<std::string> DesktopAccessibility::selectedText() {
    const auto focused = focus_();
    // Never read what a password field holds, not even through PRIMARY.
    if (focused && focused->kind == platform::desktop::FocusedAccessible::Kind::password) return std::nullopt;
    // An engaged but empty selection is returned as it is, without trying PRIMARY.
    if (focused && focused->selectedText) return focused->selectedText;
    // Also reached when no focused element is known, so PRIMARY may hold text selected in another
    // window.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) return std::nullopt;
    const QString primary = clipboard->text(QClipboard::Selection);
    if (primary.isEmpty()) return std::nullopt;
    return primary.toStdString();
}

bool DesktopAccessibility::replaceSelectedText(const std::string& text) { return writer_(text); }

}  // namespace talvero::desktop
