#include "talvero/desktop/SoundSettings.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace talvero::desktop {

bool openSoundSettings() {
    struct Program {
        const char* name;
        QStringList arguments;
    };
    // GNOME, KDE Plasma, then the stand-alone PulseAudio/PipeWire mixer.
    const Program programs[] = {
        {"gnome-control-center", {"sound"}},
        {"systemsettings", {"kcm_pulseaudio"}},
        {"pavucontrol", {"--tab=4"}},
    };
    for (const auto& program : programs) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program.name));
        if (path.isEmpty()) continue;
        return QProcess::startDetached(path, program.arguments);
    }
    return false;
}

}  // namespace talvero::desktop
