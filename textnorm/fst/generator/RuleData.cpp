#include "RuleData.h"

#include <fstream>
#include <stdexcept>

namespace textnorm::grammargen {

Pairs readPairs(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    Pairs pairs;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || line.find('\t', tab + 1) != std::string::npos ||
            line.find('\0') != std::string::npos) {
            throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": expected two tab-separated columns");
        }
        pairs.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return pairs;
}

LanguageRules readLanguage(const std::filesystem::path& grammarsDir, const std::string& code) {
    const auto dir = grammarsDir / code;
    LanguageRules rules;
    rules.code = code;
    for (const auto& [key, value] : readPairs(dir / "options.tsv")) {
        if (key != "words_hold_digits" || (value != "yes" && value != "no")) {
            throw std::runtime_error((dir / "options.tsv").string() + ": unknown option " + key + "=" + value);
        }
        rules.wordsHoldDigits = value == "yes";
    }
    rules.cardinals = readPairs(dir / "cardinal.tsv");
    for (const auto& [written, spoken] : rules.cardinals) {
        // The spoken words go inside a quoted token value, which has no escapes.
        if (written.find_first_of(" \t\n") != std::string::npos || spoken.find('"') != std::string::npos) {
            throw std::runtime_error((dir / "cardinal.tsv").string() + ": bad row: " + written);
        }
    }
    if (std::filesystem::exists(dir / "post.tsv")) rules.post = readPairs(dir / "post.tsv");
    return rules;
}

}  // namespace textnorm::grammargen
