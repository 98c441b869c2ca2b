#include "talvero/pages/LaunchArguments.h"

#include <algorithm>

namespace talvero::pages {

AppSection initialSection(const std::vector<std::string>& arguments) {
    const auto flag = std::find(arguments.begin(), arguments.end(), "--section");
    if (flag == arguments.end() || flag + 1 == arguments.end()) return AppSection::home;
    return appSectionFromRawValue(*(flag + 1)).value_or(AppSection::home);
}

bool asksForSampleRun(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--run-sample") != arguments.end();
}

}  // namespace talvero::pages
