#pragma once
// The user's notifications on this desktop: the freedesktop notification
// service on the session bus. There is no per-application permission here:
// a running (or startable) service counts as allowed, none as denied.
// Notifications are sent without waiting for the answer and without sound.
// Main thread only (the handlers are called before the calls return).

#include "talvero/UserNotifications.h"

#include <string>

namespace talvero::desktop {

class DesktopNotifications final : public UserNotificationCenter {
public:
    // `busAddress`: a private bus (tests); empty: the session bus.
    explicit DesktopNotifications(std::string applicationName, std::string busAddress = {});
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    void authorizationStatus(std::function<void(NotificationAuthorization)> done) override;
    void requestAuthorization(std::function<void(bool granted)> done) override;
    void add(const UserNotification& notification) override;

private:
    bool serviceAvailable() const;

    std::string applicationName_;
    std::string connectionName_;  // empty: the session bus
};

}  // namespace talvero::desktop
