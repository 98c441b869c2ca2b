#pragma once
// A settings row whose switch is linked both ways to one Boolean setting and
// does nothing else: the tables of such rows the cards show. Plain values.

#include "talvero/Setting.h"

#include <optional>
#include <string_view>

namespace talvero {
class SettingsStore;
}

namespace talvero::pages {

struct SettingSwitchRow {
    std::string_view title;
    std::optional<std::string_view> detail;
    Setting<bool> SettingsStore::*setting;
};

}  // namespace talvero::pages
