#pragma once
// The cleanup of text that did not come from a dictation (a selection, a
// note): always the cleanup setting's own mode, never the format shortcut's
// advanced style, with the store's vocabulary, the custom rules and the
// numbers setting.

#include <string>
#include <string_view>

namespace talvero {
class AppEnvironment;
}

namespace talvero::detail {

std::string cleanInSettingMode(const AppEnvironment& environment, std::string_view text);

}  // namespace talvero::detail
