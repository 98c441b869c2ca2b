#pragma once
// The appearance the kit draws with: the application's appearance mode and the
// system's colour scheme. The mode is one process-wide value that the
// application writes (main wires it to the core's last applied appearance);
// the kit only reads it. Main thread only.

#include <functional>

namespace talvero::uikit {

// Cases in the order of the stored raw values "system", "light", "cream", "dark".
enum class AppearanceMode { system, light, cream, dark };

enum class ColorScheme { light, dark };

// The mode every themed colour is made for; `system` until written.
AppearanceMode currentAppearanceMode();
void setCurrentAppearanceMode(AppearanceMode mode);

// Where system mode learns the system's scheme (main installs
// SystemColorScheme::current); light when nothing is installed.
void setSystemSchemeProvider(std::function<ColorScheme()> provider);
ColorScheme systemColorScheme();

// The scheme a mode draws in: light for light and cream, dark for dark, the
// system's scheme for system.
ColorScheme effectiveScheme(AppearanceMode mode, ColorScheme system);

}  // namespace talvero::uikit
