#pragma once
// The settings page for the screenshot tool: on a settings file of its own
// in a temporary folder (never the user's), with a shortcut error shown, on
// a desktop whose permissions the preview chooses.

#include "PreviewWorld.h"

#include "talvero/pages/SettingsPane.h"

#include <QString>

#include <vector>

class QWidget;

namespace talvero::ui {

// On `desktop`; `checkMicrophone`: the microphone row's check was pressed
// once (at a fixed time).
QWidget* makeSettingsPreview(pages::SettingsPane pane, const PreviewDesktop& desktop = {},
                             bool checkMicrophone = false);

// The states of the permission rows the shots cover: each answer of the sound
// server with and without a sound settings program, after a check, each way
// keys reach other applications, and the calendar connected or not.
struct PermissionsPreview {
    QString name;  // appended to the shot's name
    PreviewDesktop desktop;
    bool checkMicrophone = false;
};
const std::vector<PermissionsPreview>& permissionsPreviews();

}  // namespace talvero::ui
