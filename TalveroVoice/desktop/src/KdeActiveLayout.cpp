#include "KdeActiveLayout.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace talvero::desktop {

namespace {

// The service answers at once; a desktop without it answers at once too (no such name).
constexpr int answerTimeoutMs = 1000;

}  // namespace

std::optional<std::uint32_t> kdeActiveLayout(const QDBusConnection& bus) {
    const QDBusMessage call =
        QDBusMessage::createMethodCall("org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts", "getLayout");
    const QDBusReply<uint> reply = QDBusConnection(bus).call(call, QDBus::Block, answerTimeoutMs);
    if (!reply.isValid()) return std::nullopt;
    return reply.value();
}

}  // namespace talvero::desktop
