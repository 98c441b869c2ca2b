#pragma once
// The system's light or dark preference: the portal's
// "org.freedesktop.appearance" "color-scheme" (1 prefers dark, 2 light) and its
// change signal; without a portal answer, the lightness of the platform palette
// as it was when this object was made. "--appearance light|dark" stands in for
// the system for the whole run. The application's one reader of the portal's
// scheme. Main thread only.

#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/DesktopSettings.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace talvero::uikit {

// The scheme named after the first "--appearance" (lower-cased "light" or
// "dark"); none when absent, last, or followed by anything else.
std::optional<ColorScheme> appearanceArgument(const QStringList& arguments);

class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    SystemColorScheme(std::unique_ptr<DesktopSettings> settings, std::optional<ColorScheme> override,
                      QObject* parent = nullptr);
    ~SystemColorScheme() override;

    ColorScheme current() const { return current_; }

Q_SIGNALS:
    // After the system switched between light and dark.
    void changed(talvero::uikit::ColorScheme scheme);

private:
    void apply(const QVariant& portalValue);

    std::unique_ptr<DesktopSettings> settings_;
    ColorScheme fallback_;
    ColorScheme current_;
};

}  // namespace talvero::uikit
