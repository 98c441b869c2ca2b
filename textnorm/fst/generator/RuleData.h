#pragma once
// Rule data of one language, read from grammars/<lang>/.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace textnorm::grammargen {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Rows = std::vector<std::vector<std::string>>;

// Two tab-separated columns per line; blank lines and lines starting with "#" are skipped.
// Throws with file and line on a malformed line.
Pairs readPairs(const std::filesystem::path& file);
// Rows of exactly `columns` tab-separated columns (the last ones may be empty).
Rows readRows(const std::filesystem::path& file, std::size_t columns);
// The first column paired with column `valueColumn` of each row.
Pairs pairsOf(const Rows& rows, std::size_t valueColumn);

struct LanguageRules {
    std::string code;
    // Words may hold digits ("A4", "3rd"); without it a digit run is always a token of its own,
    // for scripts written without spaces between words.
    bool wordsHoldDigits = true;
    Pairs cardinals;  // written digits -> spoken words
    Pairs post;       // post-processor rewrites, when the language has one
    // Tables written from the rule-based normalizer, when it has them for this language.
    std::filesystem::path generatedDir;
    // grammars/<code>: where table() reads when there is no generated folder (a
    // language without a rule path keeps its tables there, written by hand).
    std::filesystem::path dataDir;

    bool hasTable(const std::string& name) const;
    Rows table(const std::string& name, std::size_t columns) const;
    // Two columns: input and output.
    Pairs map(const std::string& name) const;
};

// Reads options.tsv, cardinal.tsv and, when present, post.tsv; generated tables
// are read from generatedDir/<code> when asked for.
LanguageRules readLanguage(const std::filesystem::path& grammarsDir, const std::filesystem::path& generatedDir,
                           const std::string& code);

// Every file a language's grammars are built from, in a fixed order.
std::vector<std::filesystem::path> inputFiles(const LanguageRules& rules, const std::filesystem::path& grammarsDir);

}  // namespace textnorm::grammargen
