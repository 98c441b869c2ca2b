#pragma once
// The "Dictation" card's logic: the language menu's face, the sensitivity
// label and the rows of the "Paste & formatting" group. Pure functions.

#include "talvero/PermissionsCenter.h"
#include "talvero/pages/SettingSwitchRow.h"

#include <string>
#include <string_view>
#include <vector>

namespace talvero::pages {

// The name of the option whose code is `languageCode`, else "Automatic".
std::string languageMenuText(std::string_view languageCode);

// "%.1f×": 1.0 gives "1.0×". Not a finite number: "–×".
std::string sensitivityLabel(double sensitivity);

// The five switches of "Paste & formatting", in order; the first says what
// typing into the app in front needs on this desktop.
std::vector<SettingSwitchRow> pasteFormattingRows(
    PermissionsCenter::KeyAccess keyAccess,
    PermissionsCenter::ClipboardReach reach = PermissionsCenter::ClipboardReach::always);

}  // namespace talvero::pages
