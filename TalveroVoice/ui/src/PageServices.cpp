#include "talvero/ui/PageServices.h"

#include "AlertSheet.h"
#include "FileDialogFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace talvero::ui {

PageServices withDefaultDialogs(PageServices services) {
    if (!services.chooseSaveFile) {
        services.chooseSaveFile = [](QWidget* parent, const QString& proposed) -> std::optional<std::filesystem::path> {
            const QString path = QFileDialog::getSaveFileName(parent, QString(), QDir(fileDialogFolder()).filePath(proposed),
                                                               "Plain text (*.txt)");
            if (path.isEmpty()) return std::nullopt;
            rememberFileDialogChoice({path});
            return std::filesystem::path(path.toStdString());
        };
    }
    if (!services.chooseOpenFiles) {
        services.chooseOpenFiles = [](QWidget* parent, const QString& filter, bool several) {
            std::vector<std::filesystem::path> files;
            const QString folder = fileDialogFolder();
            const QStringList chosen = several ? QFileDialog::getOpenFileNames(parent, QString(), folder, filter)
                                               : QStringList{QFileDialog::getOpenFileName(parent, QString(), folder, filter)};
            rememberFileDialogChoice(chosen);
            for (const QString& path : chosen) {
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
