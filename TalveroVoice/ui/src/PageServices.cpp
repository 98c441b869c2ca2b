/*
 * Completes a set of page services with Qt file dialogs, message sheets and the system clipboard.
 * Only empty slots are filled, so a caller can supply its own function for one service and get the
 * defaults for the rest. Both file dialogs start in a shared folder and report what was chosen
 * there, which links one dialog's choice to the next one's start.
 */
#include "talvero/ui/PageServices.h"

#include "AlertSheet.h"
#include "FileDialogFolder.h"
#include "ModalDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace talvero::ui {

PageServices withDefaultDialogs(PageServices services) {
    if (!services.chooseSaveFile) {
        services.chooseSaveFile = [](QWidget* parent, const QString& proposed) -> std::optional<std::filesystem::path> {
            auto* dialog =
                new QFileDialog(parent, QString(), QDir(fileDialogFolder()).filePath(proposed), "Plain text (*.txt)");
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setFileMode(QFileDialog::AnyFile);
            // Cancelling, accepting with nothing selected and a dialog that yields no value all
            // become an empty path, so the single test below covers them and the remembered folder
            // is left alone.
            const QString path = runModalDialog<QString>(dialog, [](QDialog& shown, int result) {
                                     const QStringList chosen = static_cast<QFileDialog&>(shown).selectedFiles();
                                     return result == QDialog::Accepted && !chosen.isEmpty() ? chosen.front() : QString();
                                 }).value_or(QString());
            if (path.isEmpty()) return std::nullopt;
            rememberFileDialogChoice({path});
            return std::filesystem::path(path.toStdString());
        };
    }
    if (!services.chooseOpenFiles) {
        services.chooseOpenFiles = [](QWidget* parent, const QString& filter, bool several) {
            std::vector<std::filesystem::path> files;
            const QString folder = fileDialogFolder();
            auto* dialog = new QFileDialog(parent, QString(), folder, filter);
            dialog->setAcceptMode(QFileDialog::AcceptOpen);
            // One callback serves both cases: the flag decides whether the dialog accepts several
            // existing files or just one.
            dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            const QStringList chosen = runModalDialog<QStringList>(dialog, [](QDialog& shown, int result) {
                                           return result == QDialog::Accepted ? static_cast<QFileDialog&>(shown).selectedFiles()
                                                                              : QStringList{};
                                       }).value_or(QStringList{});
            // Also reached after a cancel, with an empty list, so the function called here has to
            // accept one.
            rememberFileDialogChoice(chosen);
            for (const QString& path : chosen) {
                // encodeName gives the bytes the platform uses for file names. A cancelled dialog
                // leaves the result empty.
                if (!path.isEmpty()) files.emplace_back(QFile::encodeName(path).toStdString());
            }
            return files;
        };
    }
    if (!services.alert) services.alert = alertInSheet;
    if (!services.confirm) services.confirm = confirmInSheet;
    if (!services.copyToClipboard) {
        services.copyToClipboard = [](const QString& text) {
            QClipboard* clipboard = QApplication::clipboard();
            clipboard->clear();
            clipboard->setText(text);
        };
    }
    return services;
}

}  // namespace talvero::ui
