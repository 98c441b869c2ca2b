#include "talvero/desktop/SoundSettings.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace talvero::desktop {

namespace {

struct SettingsProgram {
    QString path;
    QStringList arguments;
};

// The first installed program: GNOME, KDE Plasma, then the stand-alone
// PulseAudio/PipeWire mixer; an empty path when there is none.
SettingsProgram soundSettingsProgram() {
    const struct {
        const char* name;
        QStringList arguments;
    } programs[] = {
        {"gnome-control-center", {"sound"}},
        {"systemsettings", {"kcm_pulseaudio"}},
        {"pavucontrol", {"--tab=4"}},
    };
    for (const auto& program : programs) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program.name));
        if (!path.isEmpty()) return {path, program.arguments};
    }
    return {};
}

}  // namespace

bool hasSoundSettings() { return !soundSettingsProgram().path.isEmpty(); }

bool openSoundSettings() {
    const SettingsProgram program = soundSettingsProgram();
    return !program.path.isEmpty() && QProcess::startDetached(program.path, program.arguments);
}

}  // namespace talvero::desktop
