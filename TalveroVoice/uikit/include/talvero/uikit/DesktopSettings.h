#pragma once
// Where the kit reads the desktop's preferences (colour scheme, animations):
// the freedesktop settings portal, or a stand-in in tests. Main thread only.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace talvero::uikit {

class DesktopSettings {
public:
    using ChangeCallback = std::function<void(const QString& group, const QString& key, const QVariant& value)>;

    virtual ~DesktopSettings() = default;
    // The value of `key` in `group`, or none when the source cannot tell
    // (no portal, no such key).
    virtual std::optional<QVariant> read(const QString& group, const QString& key) = 0;
    // `callback` receives every later change; one callback per source.
    virtual void watch(ChangeCallback callback) = 0;
};

// The portal (org.freedesktop.portal.Settings) on the session bus; reads give
// none when there is no session bus or no portal.
std::unique_ptr<DesktopSettings> portalDesktopSettings();
// The same on the bus at `address` (tests point it at no bus at all).
std::unique_ptr<DesktopSettings> portalDesktopSettings(const QString& address);

}  // namespace talvero::uikit
