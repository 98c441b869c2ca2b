#pragma once
// The settings page for the screenshot tool: on a settings file of its own
// in a temporary folder (never the user's), with a shortcut error shown.

#include "talvero/pages/SettingsPane.h"

class QWidget;

namespace talvero::ui {

QWidget* makeSettingsPreview(pages::SettingsPane pane);

}  // namespace talvero::ui
