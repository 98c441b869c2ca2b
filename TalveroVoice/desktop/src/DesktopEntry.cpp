#include "DesktopEntry.h"

#include "ombrisonic/foundation/Folders.h"
#include "talvero/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace talvero::desktop {

namespace {

constexpr const char* entryFileName = "com.talvero.voice.keyboard-state.desktop";

}  // namespace

std::filesystem::path userApplicationsFolder() {
    try {
        return ombrisonic::applicationSupportDirectory() / "applications";
    } catch (const std::runtime_error&) {
        return {};
    }
}

bool writeKeyStateDesktopEntry(const std::filesystem::path& folder, const std::filesystem::path& executable) {
    if (folder.empty() || executable.empty()) return false;
    const QString path = QString::fromStdString((folder / entryFileName).string());
    const QByteArray entry = QString("[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=Talvero Vurer\n"
                                     "Exec=%1\n"
                                     "NoDisplay=true\n"
                                     "X-KDE-Wayland-Interfaces=org_kde_kwin_keystate\n")
                                 .arg(QString::fromStdString(AutostartEntry::quotedExecArgument(executable.string())))
                                 .toUtf8();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry) return true;
    if (!QDir().mkpath(QString::fromStdString(folder.string()))) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(entry);
    return file.commit();
}

}  // namespace talvero::desktop
