// The application's own notifications, shown only where the user allows them
// (here: where a notification service runs).
#include "talvero/AppEnvironment.h"

#include "talvero/UserNotifications.h"
#include "talvero/Uuid.h"

namespace talvero {

void AppEnvironment::postUserNotification(const std::string& title, const std::string& body) {
    const std::shared_ptr<UserNotificationCenter> center = services_.notifications;
    if (!center) return;
    const UserNotification notification{Uuid::random().uuidString(), title, body};
    // The answers may come on any thread: they touch only the centre and the
    // notification they hold.
    center->authorizationStatus([center, notification](NotificationAuthorization status) {
        switch (status) {
            case NotificationAuthorization::authorized:
            case NotificationAuthorization::provisional:
                center->add(notification);
                break;
            case NotificationAuthorization::notDetermined:
                center->requestAuthorization([center, notification](bool granted) {
                    if (granted) center->add(notification);
                });
                break;
            case NotificationAuthorization::denied:
            case NotificationAuthorization::ephemeral:
                break;
        }
    });
}

}  // namespace talvero
