/*
 * Gives the user a way to the model files and the application data on disk, and to removing the
 * models. Each button resolves its folder at the moment of the click and prefers a function
 * supplied in the context, falling back to the file manager or the desktop's URL opener. Removal
 * is only requested here, through confirmRemoveModels; this code deletes nothing itself.
 */
#include "DataCard.h"

#include "talvero/ModelStore.h"
#include "talvero/pages/DataCard.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/KitButton.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QUrl>

#include <stdexcept>

namespace talvero::ui {

void revealInFileManager(const std::filesystem::path& path) {
    // ShowItems takes URIs rather than plain paths, hence the file URL.
    const QString url = QUrl::fromLocalFile(QString::fromStdString(path.string())).toString();
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Blocks the calling thread for up to 3000 ms. An error or a timeout does not come back as
        // a ReplyMessage, so both fall through to opening the parent folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.parent_path().string())));
}

DataCard::DataCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    auto* models = new QWidget(this);
    auto* modelsRow = new QHBoxLayout(models);
    modelsRow->setContentsMargins(0, 0, 0, 0);
    modelsRow->setSpacing(6);
    showModels_ = uikit::KitButton::quiet("Show", /*compact=*/true, models);
    removeModels_ = uikit::KitButton::quiet("Remove", /*compact=*/true, models);
    modelsRow->addWidget(showModels_);
    modelsRow->addWidget(removeModels_);
    addRow(new SettingRow("Model files", std::nullopt, models, this));
    showData_ = uikit::KitButton::quiet("Show", /*compact=*/true, this);
    addRow(new SettingRow("Application data", std::nullopt, showData_, this));

    connect(showModels_, &QAbstractButton::clicked, this, [this] {
        std::filesystem::path folder;
        try {
            folder = pages::modelFilesFolder();
        } catch (const std::runtime_error&) {
            return;  // no home folder: nothing to show
        }
        if (context_.services.revealFolder) {
            context_.services.revealFolder(folder);
        } else {
            revealInFileManager(folder);
        }
    });
    connect(removeModels_, &QAbstractButton::clicked, this, [this] {
        if (context_.confirmRemoveModels) context_.confirmRemoveModels();
    });
    connect(showData_, &QAbstractButton::clicked, this, [this] {
        std::filesystem::path folder;
        try {
            // Looking up the folder can throw, and an exception must not leave a slot, so the
            // click then does nothing.
            folder = pages::applicationDataFolder();
        } catch (const std::runtime_error&) {
            return;
        }
        if (context_.services.openFolder) {
            context_.services.openFolder(folder);
        } else {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        }
    });
    if (const auto& store = context_.services.model.modelStore) watch(store->installedIDs);
    // Sets the first enabled state, so it has to follow the creation of the buttons.
    refresh();
}

void DataCard::refresh() {
    const auto& store = context_.services.model.modelStore;
    // Remove is enabled only when there is a store and it lists at least one installed model. The
    // null test comes first because the store is optional.
    removeModels_->setEnabled(store && !store->installedIDs.get().empty());
}

}  // namespace talvero::ui
