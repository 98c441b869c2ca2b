#include "ombrisonic/g2p/japanese/JapaneseSpokenForms.h"

#include "G2PRegex.h"
#include "NumericDates.h"
#include "ombrisonic/tts/frontend/TelephonesAbroad.h"

#include <array>
#include <vector>

namespace ombrisonic::JapaneseSpokenForms {

namespace {

// The long ニー and ゴー keep one-syllable digits as long as the others.
constexpr std::array<std::string_view, 10> kPhoneDigits{"ゼロ", "イチ", "ニー", "サン", "ヨン",
                                                        "ゴー", "ロク", "ナナ", "ハチ", "キュー"};
constexpr std::string_view kGroupJoin = "の";

// A Japanese telephone number opens with 0 (or a country code): 03-1234-5678,
// 090-1234-5678, 0120-123-456, (03) 1234-5678, +81 3-1234-5678.
constexpr const char* kGrouped =
    "(?<![0-9A-Za-z.\\-])(\\+[0-9]{1,3}[ \\-]?[0-9]{1,4}-[0-9]{1,4}-[0-9]{3,4}|\\(0[0-9]{1,4}\\)\\s?[0-9]{1,4}-[0-9]{3,4}|"
    "0[0-9]{0,4}[\\-\\s][0-9]{1,4}-[0-9]{3,4})(?![0-9\\-])";
// A mobile number: 090, 080 or 070 and eight digits, written together or in
// its groups with one space between them ("090 1234 5678").
constexpr const char* kMobile = "(?<![0-9])(0[789]0)( ?)([0-9]{4})\\2([0-9]{4})(?![0-9])";
// A temperature, below zero or not: -3℃, 25 °C, 50℉.
constexpr const char* kTemperature = "(?<![0-9.])([-\\u2212－])?([0-9]+(?:\\.[0-9]+)?)\\s?(℃|°C|℉|°F)";
// 時速 before a speed already says what "/h" does.
constexpr const char* kSpeed = "(時速)?([0-9]+(?:\\.[0-9]+)?)\\s?(km/h|kph|mph)(?![A-Za-z])";

struct UnitWord {
    std::string_view symbol;
    std::string_view word;
};

constexpr std::array<UnitWord, 13> kUnits{{
    {"m/s", "メートル毎秒"}, {"kg", "キログラム"},   {"km", "キロメートル"}, {"cm", "センチメートル"},
    {"mm", "ミリメートル"},  {"mg", "ミリグラム"},   {"ml", "ミリリットル"}, {"mL", "ミリリットル"},
    {"g", "グラム"},         {"m", "メートル"},      {"t", "トン"},          {"L", "リットル"},
    {"l", "リットル"},
}};
constexpr const char* kUnit = "(?<![0-9A-Za-z])([0-9]+(?:\\.[0-9]+)?)\\s?(m/s|kg|km|cm|mm|mg|ml|mL|g|m|t|L|l)(?![A-Za-z/])";

std::string groupsSaid(const std::vector<std::string>& groups) {
    std::string out;
    for (const auto& group : groups) {
        if (group.empty()) continue;
        if (!out.empty()) out += kGroupJoin;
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
        return "プラス" + groupsSaid(groups);
    });
    out = g2pregex::replaceEach(out, kGrouped, [](const std::vector<std::string>& g) {
        const std::string& written = g[1];
        std::string said;
        std::vector<std::string> groups = splitGroups(written);
        if (written.front() == '+' && !groups.empty()) {
            said = "プラス" + telephoneDigits(groups.front()) + std::string(kGroupJoin);
            groups.erase(groups.begin());
        }
        return said + groupsSaid(groups);
    });
    out = g2pregex::replaceEach(out, kMobile, [](const std::vector<std::string>& g) { return groupsSaid({g[1], g[3], g[4]}); });
    out = g2pregex::replaceEach(out, kTemperature, [](const std::vector<std::string>& g) {
        // In kana: the unit reads "do" whatever dictionary the G2P has.
        const bool fahrenheit = g[3] == "℉" || g[3] == "°F";
        return std::string(fahrenheit ? "かし" : "") + (g[1].empty() ? std::string() : std::string("マイナス")) + g[2] + "ど";
    });
    out = g2pregex::replaceEach(out, kSpeed, [](const std::vector<std::string>& g) {
        return "時速" + g[2] + (g[3] == "mph" ? "マイル" : "キロメートル");
    });
    return g2pregex::replaceEach(out, kUnit, [](const std::vector<std::string>& g) {
        for (const UnitWord& unit : kUnits) {
            if (unit.symbol == g[2]) return g[1] + std::string(unit.word);
        }
        return g[0];
    });
}

}  // namespace ombrisonic::JapaneseSpokenForms
