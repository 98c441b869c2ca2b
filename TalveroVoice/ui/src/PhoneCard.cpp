/*
 * Builds the link switch and the pairing row, then draws both from the setting, the link server
 * and the phone link model. The button handlers act on the server or the clipboard and don't touch
 * the labels; what is shown is written in refresh(), which runs when the model reports a change
 * and once at the end of construction. The server may be absent, so each use of it is guarded.
 */
#include "PhoneCard.h"

#include "ToggleSwitch.h"
#include "sembrel/LinkServer.h"
#include "talvero/pages/PhoneCard.h"
#include "talvero/pages/PhoneLinkModel.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvero::ui {

// The base is built first, so context_ is ready when the model is made from it. The model has this
// card as its parent, and Qt deletes it with the card.
PhoneCard::PhoneCard(SettingsCard* card, SettingsCardContext context)
    : SettingsCardBody(card, context), phoneLink_(new pages::PhoneLinkModel(context_.services.companion, this)) {
    link_ = boundSwitch([this] { return settings().companionEnabled.get(); },
                        [this](bool value) { pages::setPhoneLink(settings(), context_.services.companion.get(), value); },
                        this);
    addRow(new SettingRow("Connect iPhone", std::nullopt, link_, this));

    pairing_ = new QWidget(this);
    auto* row = new QHBoxLayout(pairing_);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(16);
    auto* block = new QVBoxLayout;
    block->setSpacing(3);
    code_ = new uikit::TextLabel({}, uikit::kitFont(uikit::Typeface::systemMono, 26, uikit::FontWeight::medium, 3),
                                 uikit::ColorRole::ink, pairing_);
    block->addWidget(code_);
    status_ = new uikit::TextLabel({}, uikit::kitFont(uikit::Typeface::mono, 8, uikit::FontWeight::regular, 0.64),
                                   uikit::ColorRole::inkMuted, pairing_);
    status_->setWordWrap(true);  // some statuses say what to do
    block->addWidget(status_);
    row->addLayout(block, 1);
    copy_ = uikit::KitButton::quiet("Copy", /*compact=*/true, pairing_);
    renew_ = uikit::KitButton::quiet("New code", /*compact=*/true, pairing_);
    forget_ = uikit::KitButton::quiet("Forget", /*compact=*/true, pairing_);
    for (auto* button : {copy_, renew_, forget_}) row->addWidget(button, 0, Qt::AlignTop);
    addRow(pairing_);

    connect(copy_, &QAbstractButton::clicked, this, [this] {
        const auto& server = context_.services.companion;
        if (!server) return;
        // Read from the server at the click, not from the label, so the copied code is the one in
        // force at that moment.
        const QString code = QString::fromStdString(server->formattedCode());
        // A supplied clipboard service takes precedence, and the system clipboard is used only
        // without one.
        if (context_.services.copyToClipboard) {
            context_.services.copyToClipboard(code);
            return;
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(code);
    });
    connect(renew_, &QAbstractButton::clicked, this, [this] {
        if (const auto& server = context_.services.companion) server->refreshCode();
    });
    connect(forget_, &QAbstractButton::clicked, this, [this] {
        if (const auto& server = context_.services.companion) {
            pages::forgetPhone(*server, context_.services.clearCompanionExchange);
        }
    });

    watch(settings().companionEnabled);
    connect(phoneLink_, &pages::ViewModel::changed, this, [this] { refresh(); });
    // The labels start empty and get their first text here. This has to follow the creation of all
    // widgets and the model, since refresh() uses each of them without a null check.
    refresh();
}

void PhoneCard::refresh() {
    const bool enabled = settings().companionEnabled.get();
    {
        // Writing the stored value into the switch must not look like a user's toggle and set the
        // link again. The inner block ends the silence right after the write.
        const QSignalBlocker quiet(link_);
        link_->setChecked(enabled);
    }
    // With the link off the whole row is hidden, and the code below is emptied as well.
    setRowVisible(pairing_, enabled);
    const auto& server = context_.services.companion;
    // The code is drawn only while the user has the link on.
    code_->setText(enabled && server ? QString::fromStdString(server->formattedCode()) : QString());
    // Taken once, so the word, the colours and the buttons below all describe the same state.
    const auto state = phoneLink_->state();
    const auto status = pages::phoneStatus(state);
    status_->setText(QString::fromUtf8(status.word.data(), static_cast<int>(status.word.size())));
    status_->setRole(status.connected ? uikit::ColorRole::success : uikit::ColorRole::inkMuted);
    // A code that can no longer pair is dimmed and not offered for copying.
    code_->setRole(status.codeUsable ? uikit::ColorRole::ink : uikit::ColorRole::inkMuted);
    // There is something to forget only once a phone has been paired.
    forget_->setVisible(state.hasPairedDevice);
    copy_->setEnabled(server != nullptr && status.codeUsable);
    // Unlike Copy, this doesn't depend on the code being usable: when a code can no longer pair,
    // Copy is disabled while New code stays available to replace it. Without a server both are
    // disabled.
    renew_->setEnabled(server != nullptr);
}

}  // namespace talvero::ui
