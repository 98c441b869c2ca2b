#pragma once
// Which of the keymap's layouts (xkb groups) is active: a Wayland client
// without the focus is not told, but KDE's keyboard service on the session
// bus (org.kde.keyboard, served by KWin) says. Main thread only.

#include <QDBusConnection>

#include <cstdint>
#include <optional>

namespace talvero::desktop {

// Asks now (blocking, briefly); nothing where no such service answers.
std::optional<std::uint32_t> kdeActiveLayout(const QDBusConnection& bus);

}  // namespace talvero::desktop
