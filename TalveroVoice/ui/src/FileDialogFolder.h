#pragma once
// Where the file dialogs open: the folder of the file last chosen in any of
// them during this run, else the user's home folder (never the process's
// working directory). Main thread only.

#include <QString>
#include <QStringList>

namespace talvero::ui {

// The folder a dialog starts in; a remembered folder that is gone gives home.
QString fileDialogFolder();
// Remembers the folder of the first chosen file; nothing for none.
void rememberFileDialogChoice(const QStringList& chosenFiles);

}  // namespace talvero::ui
