#include "talvero/pages/LaunchArguments.h"

#include <algorithm>

namespace talvero::pages {

AppSection initialSection(const std::vector<std::string>& arguments) {
    const auto flag = std::find(arguments.begin(), arguments.end(), "--section");
    if (flag == arguments.end() || flag + 1 == arguments.end()) return AppSection::home;
    return appSectionFromRawValue(*(flag + 1)).value_or(AppSection::home);
}

std::optional<AppSection> askedSection(const std::vector<std::string>& arguments) {
    if (std::find(arguments.begin(), arguments.end(), "--section") == arguments.end()) return std::nullopt;
    return initialSection(arguments);
}

bool asksForSampleRun(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--run-sample") != arguments.end();
}

}  // namespace talvero::pages
