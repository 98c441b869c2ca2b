#include "talvero/pages/PhoneCard.h"

#include "sembrel/LinkServer.h"
#include "talvero/SettingsStore.h"

namespace talvero::pages {

std::string_view phoneStatusWord(int connectedClients, bool hasPairedDevice) {
    if (phoneStatusIsConnected(connectedClients)) return "Connected";
    return hasPairedDevice ? "Paired" : "Waiting";
}

void setPhoneLink(SettingsStore& settings, sembrel::LinkServer* server, bool value) {
    settings.companionEnabled.set(value);
    if (!server) return;
    if (value) {
        server->start();
    } else {
        server->stop();
    }
}

void forgetPhone(sembrel::LinkServer& server, const std::function<void()>& clearLastExchange) {
    server.forgetPairing();
    if (clearLastExchange) clearLastExchange();
}

}  // namespace talvero::pages
