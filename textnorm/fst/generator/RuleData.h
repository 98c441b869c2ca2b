#pragma once
// Rule data of one language, read from grammars/<lang>/.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace textnorm::grammargen {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Two tab-separated columns per line; blank lines and lines starting with "#" are skipped.
// Throws with file and line on a malformed line.
Pairs readPairs(const std::filesystem::path& file);

struct LanguageRules {
    std::string code;
    // Words may hold digits ("A4", "3rd"); without it a digit run is always a token of its own,
    // for scripts written without spaces between words.
    bool wordsHoldDigits = true;
    Pairs cardinals;  // written digits -> spoken words
    Pairs post;       // post-processor rewrites, when the language has one
};

// Reads options.tsv, cardinal.tsv and, when present, post.tsv.
LanguageRules readLanguage(const std::filesystem::path& grammarsDir, const std::string& code);

}  // namespace textnorm::grammargen
