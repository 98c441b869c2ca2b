#include "talvero/pages/PhoneCard.h"

#include "sembrel/LinkServer.h"
#include "talvero/SettingsStore.h"

namespace talvero::pages {

PhoneStatus phoneStatus(const PhoneLinkState& state) {
    const bool usable = !state.pairingLocked && !state.codeExpired;
    // Strangers' connections say nothing about the phone.
    if (state.authenticatedPhones >= 1) return {"Connected", true, usable};
    if (state.pairingLocked) return {"Too many wrong codes. Pairing is locked until you press New code.", false, false};
    if (state.codeExpired) return {"Code expired. Press New code.", false, false};
    // The phone says so too; every other device can still pair, so a crowd
    // cutting pairings off since then is what blocks them.
    if (state.devicesRefused > 0 && (!state.pairingInterrupted || state.refusalLatest)) {
        return {"Too many wrong codes from one device. Press New code to let it try again.", false, true};
    }
    // This computer cannot tell a phone waiting for its code from a stranger
    // that said hello and stalled, so both say what may have happened: a
    // phone cut off stays waiting on a connection that is gone, and while
    // others keep taking the places, connecting again may be cut off too.
    if (state.pairingInterrupted && state.crowded) {
        return {"Connections from other devices fill every place and may cut off a phone that is pairing until they stop.", false, true};
    }
    if (state.pairingInterrupted) {
        return {"Connections from other devices may have cut off a phone that was pairing. If yours was, connect it again.", false, true};
    }
    return {state.hasPairedDevice ? "Paired" : "Waiting", false, true};
}

PhoneLinkState phoneLinkState(const sembrel::LinkServer& server) {
    return {server.authenticatedClients().get(), server.hasPairedDevice().get(), server.pairingLocked().get(),
            server.codeExpired().get(), server.pairingInterrupted().get(), server.devicesRefused().get(),
            server.crowded().get(), server.refusalIsLatest().get()};
}

HomePhoneCard homePhoneCard(const PhoneLinkState& state, bool companionEnabled) {
    const std::string_view button = companionEnabled || state.hasPairedDevice ? "Manage" : "Pair";
    if (state.authenticatedPhones >= 1) return {"Connected", HomePhoneCard::Dot::success, button};
    if (state.hasPairedDevice) return {"Paired", HomePhoneCard::Dot::signal, button};
    return {"Not paired", HomePhoneCard::Dot::muted, button};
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
