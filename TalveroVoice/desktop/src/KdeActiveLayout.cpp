#include "KdeActiveLayout.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace talvero::desktop {

namespace {

// The service answers at once, a desktop without it too (no such name); a
// loaded machine may keep KWin from answering for a while, and a text typed
// with the wrong layout is worse than one typed later.
constexpr int answerTimeoutMs = 3000;

}  // namespace

std::optional<std::uint32_t> kdeActiveLayout(const QDBusConnection& bus) {
    const QDBusMessage call =
        QDBusMessage::createMethodCall("org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts", "getLayout");
    const QDBusReply<uint> reply = QDBusConnection(bus).call(call, QDBus::Block, answerTimeoutMs);
    if (!reply.isValid()) return std::nullopt;
    return reply.value();
}

}  // namespace talvero::desktop
