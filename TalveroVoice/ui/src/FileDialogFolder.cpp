#include "FileDialogFolder.h"

#include <QDir>
#include <QFileInfo>

namespace talvero::ui {

namespace {

// The one memory the import, export and calendar dialogs share.
QString& lastFolder() {
    static QString folder;
    return folder;
}

}  // namespace

QString fileDialogFolder() {
    const QString& last = lastFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    return QDir::homePath();
}

void rememberFileDialogChoice(const QStringList& chosenFiles) {
    for (const QString& file : chosenFiles) {
        if (file.isEmpty()) continue;
        lastFolder() = QFileInfo(file).absolutePath();
        return;
    }
}

}  // namespace talvero::ui
