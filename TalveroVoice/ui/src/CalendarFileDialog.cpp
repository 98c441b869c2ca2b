/*
 * Makes the function the calendar service calls to ask for .ics files. Each call opens a dialog
 * without waiting; when it finishes, the callback gets the selected paths, or an empty list after
 * a cancel.
 */
#include "talvero/ui/CalendarFileDialog.h"

#include "FileDialogFolder.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

#include <memory>
#include <utility>

namespace talvero::ui {

CalendarService::FileChooser calendarFileChooser(std::function<QWidget*()> parent) {
    return [parent = std::move(parent)](std::function<void(std::vector<std::filesystem::path>)> chosen) {
        // The parent is asked for at each call, and the active window stands in when it gives
        // none.
        QWidget* over = parent ? parent() : nullptr;
        if (!over) over = QApplication::activeWindow();
        auto* dialog = new QFileDialog(over, "Choose calendar files");
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setNameFilter("Calendars (*.ics)");
        dialog->setDirectory(fileDialogFolder());
        // Called exactly once, whichever way the dialog ends.
        auto answer = std::make_shared<std::function<void(std::vector<std::filesystem::path>)>>(std::move(chosen));
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
            std::vector<std::filesystem::path> files;
            if (result == QDialog::Accepted) {
                rememberFileDialogChoice(dialog->selectedFiles());
                for (const QString& file : dialog->selectedFiles()) files.emplace_back(QFile::encodeName(file).toStdString());
            }
            // The slot is emptied before the callback runs, so a second finish finds nothing to
            // call.
            if (*answer) std::exchange(*answer, {})(std::move(files));
        });
        dialog->open();
    };
}

}  // namespace talvero::ui
