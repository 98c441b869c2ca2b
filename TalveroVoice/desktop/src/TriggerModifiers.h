#pragma once
// The modifiers of the keys a desktop says it bound to a shortcut, read from
// its words ("Ctrl+Alt+K" from KDE, "CTRL+SHIFT+k" as asked, "<Control><Alt>k"
// in GTK's words). A description may list several key sequences ("Meta+D,
// Ctrl+Alt+K"): any of them may be the one pressed, so their modifiers are
// joined. Private to the portal clients.

#include "platform/desktop/KeyTyper.h"

#include <QString>

#include <optional>

namespace talvero::desktop::portal {

// Nothing for an empty description (the desktop bound no key).
std::optional<platform::desktop::KeyModifiers> triggerModifiers(const QString& description);

// Either set of modifiers.
platform::desktop::KeyModifiers joined(const platform::desktop::KeyModifiers& a,
                                       const platform::desktop::KeyModifiers& b);

}  // namespace talvero::desktop::portal
