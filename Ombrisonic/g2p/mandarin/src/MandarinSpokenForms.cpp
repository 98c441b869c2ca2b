#include "ombrisonic/g2p/mandarin/MandarinSpokenForms.h"

#include "G2PRegex.h"
#include "NumericDates.h"
#include "ombrisonic/tts/frontend/TelephonesAbroad.h"

#include <array>
#include <vector>

namespace ombrisonic::MandarinSpokenForms {

namespace {

constexpr std::array<std::string_view, 10> kPhoneDigits{"零", "幺", "二", "三", "四", "五", "六", "七", "八", "九"};

// Groups of a telephone number are said apart, with a pause between them.
constexpr std::string_view kGroupPause = "，";

// A mobile number of eleven digits: 1, then 3 to 9, then nine digits, written
// together or in its groups with one space or "-" between them ("139 1234
// 5678"); read as three, four and four.
constexpr const char* kMobile = "(?<![0-9])(1[3-9][0-9])([ \\-]?)([0-9]{4})\\2([0-9]{4})(?![0-9])";
// Digit groups joined by "-", the later ones of three digits or more (a date's
// "03" is no group here): 010-8888-6666, 400-800-8888, +86-10-8888-6666.
constexpr const char* kGrouped =
    "(?<![0-9A-Za-z.\\-+])(\\+?[0-9]{2,4}(?:-[0-9]{2,4})?(?:-[0-9]{3,8}){1,2})(?![0-9A-Za-z.\\-])";
// A word that announces a telephone number, a colon or 是/为 maybe, then a run
// of five to twelve digits (电话：88886666, 拨打10086).
constexpr const char* kAnnounced =
    "(电话号码|联系电话|手机号码|手机号|电话|手机|号码|拨打|致电|热线|客服|座机|传真)([:：]?\\s*(?:是|为)?\\s*)([0-9]{5,12})(?![0-9])";
// A temperature, below zero or not: -5℃, 30 °C, -3°F.
constexpr const char* kTemperature = "(?<![0-9.])([-\\u2212－])?([0-9]+(?:\\.[0-9]+)?)\\s?(℃|°C|℉|°F)";

struct UnitWord {
    std::string_view symbol;
    std::string_view word;
};

// Longest symbol first: "km/h" before "km", "kg" before "g".
constexpr std::array<UnitWord, 17> kUnits{{
    {"km/h", "公里每小时"}, {"kph", "公里每小时"}, {"mph", "英里每小时"}, {"m/s", "米每秒"},
    {"kg", "公斤"},         {"km", "公里"},         {"cm", "厘米"},         {"mm", "毫米"},
    {"mg", "毫克"},         {"ml", "毫升"},         {"lbs", "磅"},          {"lb", "磅"},
    {"g", "克"},            {"m", "米"},            {"t", "吨"},            {"L", "升"},
    {"l", "升"},
}};
constexpr const char* kUnit =
    "(?<![0-9A-Za-z])([0-9]+(?:\\.[0-9]+)?)\\s?(km/h|kph|mph|m/s|kg|km|cm|mm|mg|ml|lbs|lb|g|m|t|L|l)(?![A-Za-z/])";

std::string groupsSaid(const std::vector<std::string>& groups) {
    std::string out;
    for (const auto& group : groups) {
        if (group.empty()) continue;
        if (!out.empty()) out += kGroupPause;
        out += telephoneDigits(group);
    }
    return out;
}

std::vector<std::string> splitGroups(std::string_view written) {
    std::vector<std::string> groups;
    std::string current;
    for (const char c : written) {
        if (c >= '0' && c <= '9') {
            current += c;
        } else if (!current.empty()) {
            groups.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) groups.push_back(current);
    return groups;
}

std::size_t digitCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += c >= '0' && c <= '9' ? 1 : 0;
    return count;
}

}  // namespace

std::string telephoneDigits(std::string_view digits) {
    std::string out;
    for (const char c : digits) {
        if (c >= '0' && c <= '9') out += kPhoneDigits[static_cast<std::size_t>(c - '0')];
    }
    return out;
}

std::string rewrite(std::string_view text) {
    // Dates before the telephone groups and fractions their digits would make.
    std::string out = g2pdates::datesWithCharacters(text);
    out = TelephonesAbroad::speak(out, [](const std::vector<std::string>& groups) {
        return "加" + groupsSaid(groups);
    });
    out = g2pregex::replaceEach(out, kAnnounced, [](const std::vector<std::string>& g) {
        if (g[3].size() == 11 && g[3][0] == '1' && g[3][1] >= '3') {
            return g[1] + g[2] + groupsSaid({g[3].substr(0, 3), g[3].substr(3, 4), g[3].substr(7)});
        }
        return g[1] + g[2] + telephoneDigits(g[3]);
    });
    out = g2pregex::replaceEach(out, kMobile, [](const std::vector<std::string>& g) { return groupsSaid({g[1], g[3], g[4]}); });
    out = g2pregex::replaceEach(out, kGrouped, [](const std::vector<std::string>& g) {
        if (digitCount(g[1]) < 7) return g[0];
        std::string said = g[1].front() == '+' ? std::string("加") : std::string();
        return said + groupsSaid(splitGroups(g[1]));
    });
    out = g2pregex::replaceEach(out, kTemperature, [](const std::vector<std::string>& g) {
        const bool fahrenheit = g[3] == "℉" || g[3] == "°F";
        return (g[1].empty() ? std::string() : std::string("零下")) + g[2] + (fahrenheit ? "华氏度" : "摄氏度");
    });
    return g2pregex::replaceEach(out, kUnit, [](const std::vector<std::string>& g) {
        for (const UnitWord& unit : kUnits) {
            if (unit.symbol == g[2]) return g[1] + std::string(unit.word);
        }
        return g[0];
    });
}

}  // namespace ombrisonic::MandarinSpokenForms
