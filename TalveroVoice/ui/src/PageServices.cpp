#include "talvero/ui/PageServices.h"

#include "FileDialogFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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
    if (!services.alert) {
        services.alert = [](QWidget* parent, const QString& title, const QString& message) {
            QMessageBox::warning(parent, title, message);
        };
    }
    if (!services.confirm) {
        services.confirm = [](QWidget* parent, const QString& title, const QString& message, const QString& action) {
            QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, parent);
            QAbstractButton* destructive = box.addButton(action, QMessageBox::DestructiveRole);
            // Return and Escape both cancel: only a deliberate click destroys.
            QPushButton* cancel = box.addButton(QMessageBox::Cancel);
            box.setDefaultButton(cancel);
            box.setEscapeButton(cancel);
            box.exec();
            return box.clickedButton() == destructive;
        };
    }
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
