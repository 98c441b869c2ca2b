#pragma once
// The "Model" card's logic: the default model menu and the idle minutes menu.
// Pure functions over the built-in catalogue.

#include <string>
#include <string_view>
#include <vector>

namespace talvero {
struct ModelDescriptor;
}

namespace talvero::pages {

// The catalogue row's name for `defaultModelID`, else "Choose".
std::string defaultModelMenuText(std::string_view defaultModelID);

// The rows the engine can run (those with a model version), in catalogue
// order, installed or not.
std::vector<const ModelDescriptor*> defaultModelItems();

// 5, 10, 15, 30.
const std::vector<int>& idleMinuteChoices();

// "%lld min": 10 gives "10 min".
std::string idleMinutesText(long long minutes);

}  // namespace talvero::pages
