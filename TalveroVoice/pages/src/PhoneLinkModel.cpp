/*
 * Watches the link server's values for the views and hands them out as one PhoneLinkState.
 */
#include "talvero/pages/PhoneLinkModel.h"

#include "sembrel/LinkServer.h"

namespace talvero::pages {

PhoneLinkModel::PhoneLinkModel(std::shared_ptr<sembrel::LinkServer> server, QObject* parent)
    : ViewModel(parent), server_(std::move(server)) {
    if (!server_) return;
    track(server_->authenticatedClients());
    track(server_->hasPairedDevice());
    track(server_->pairingLocked());
    track(server_->codeExpired());
    track(server_->pairingInterrupted());
    track(server_->devicesRefused());
    track(server_->crowded());
    track(server_->refusalIsLatest());
    // Tracked although state() does not carry it.
    track(server_->pairingCode());
}

// Without a server this is a default PhoneLinkState, so callers need no null check.
PhoneLinkState PhoneLinkModel::state() const { return server_ ? phoneLinkState(*server_) : PhoneLinkState{}; }

}  // namespace talvero::pages
