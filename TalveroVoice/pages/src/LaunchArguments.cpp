/*
 * Finds the first exact "--section" in the argument list and takes the argument after it as a
 * section's raw value. Three functions share that lookup: one falls back to home, one keeps an
 * absent flag apart from a given one, and one hands back the value that matched nothing, for the
 * message that lists the known sections.
 */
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

std::optional<std::string> unknownSection(const std::vector<std::string>& arguments) {
    const auto flag = std::find(arguments.begin(), arguments.end(), "--section");
    if (flag == arguments.end()) return std::nullopt;
    // An empty string means the flag came last with no value; unknownSectionMessage words that
    // case differently from an unknown name.
    if (flag + 1 == arguments.end()) return std::string();
    if (appSectionFromRawValue(*(flag + 1))) return std::nullopt;
    return *(flag + 1);
}

std::string unknownSectionMessage(const std::string& asked) {
    std::string message = asked.empty() ? std::string("--section names no section")
                                        : "no section is named \"" + asked + "\"";
    message += "; the sections are:";
    // The first name follows a space and later ones a comma, so two sections read "are: a, b. Home
    // is shown."
    const char* separator = " ";
    for (const AppSection section : allAppSections()) {
        message += separator;
        message += rawValue(section);
        separator = ", ";
    }
    return message + ". Home is shown.";
}

bool asksForSampleRun(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--run-sample") != arguments.end();
}

}  // namespace talvero::pages
