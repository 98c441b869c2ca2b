#pragma once
// The element that has the keyboard focus, as the accessibility bus (AT-SPI)
// reports it. Blocking D-Bus calls, each bounded by a short timeout; main
// thread only. Elements of this process are never asked (it could not answer
// while it waits).

#include <optional>
#include <string>

namespace platform::desktop {

struct FocusedAccessible {
    enum class Kind {
        password,  // a password entry
        text,      // a text, entry, combo-box or document role, or anything editable
        other,
    };
    Kind kind = Kind::other;
    long processID = 0;
    // The first selected range of its text, when it has text and a selection.
    std::optional<std::string> selectedText;
    // The name its application gives the accessibility bus.
    std::string application = {};
};

// Nothing when there is no accessibility bus or no application reports a
// focused element in its active window.
std::optional<FocusedAccessible> focusedAccessible();

// Replaces the selected text of the focused element with `text` (UTF-8).
// False when there is no focused element, it is a password field or not
// editable, has no selection, or refuses or changes the edit; the selected
// text is never removed unless the new text went in whole.
bool replaceFocusedSelection(const std::string& text);

}  // namespace platform::desktop
