#pragma once
// Notifications shown to the user by the desktop (a "Word learned" banner),
// as the core sees them; the desktop layer implements the interface, tests
// record the calls.

#include <functional>
#include <string>

namespace talvero {

enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };

struct UserNotification {
    std::string identifier;  // unique per request
    std::string title;
    std::string body;        // plain text
};

// The handlers may be called on any thread, at once or later.
class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;
    virtual void authorizationStatus(std::function<void(NotificationAuthorization)> done) = 0;
    // Asks for alerts and sounds; `done` gets whether it was granted.
    virtual void requestAuthorization(std::function<void(bool granted)> done) = 0;
    // Delivers at once, silently; failures are not reported.
    virtual void add(const UserNotification& notification) = 0;
};

}  // namespace talvero
