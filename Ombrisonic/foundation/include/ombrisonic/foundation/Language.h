#pragma once
// The European languages a recognizer can be held to, their writing systems,
// and the test of whether a vocabulary piece is written in a language's script.
// Every function is pure and thread-safe.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

enum class Script { latin, cyrillic, greek };

enum class Language {
    english, spanish, french, german, italian, portuguese, romanian, dutch, danish, swedish,
    finnish, hungarian, estonian, latvian, lithuanian, maltese, polish, czech, slovak, slovenian,
    croatian, bosnian, russian, ukrainian, belarusian, bulgarian, serbian, greek,
};

// The 28 languages in declaration order.
const std::vector<Language>& allLanguages();
// Two-letter code: "en", "es", ... "el".
std::string_view rawValue(Language language);
// Exact, case-sensitive match of a code; nothing otherwise.
std::optional<Language> languageFromRawValue(std::string_view rawValue);
Script script(Language language);

// Letters that only Czech writes (ř ů ě Ř Ů Ě) and only Slovak writes (ä ô ľ ĺ ŕ and capitals).
const std::vector<std::string>& czechOnlyLetters();
const std::vector<std::string>& slovakOnlyLetters();

// A piece, every "\u2581" removed, holds no scalar foreign to the language's
// script; Slovak pieces hold no Czech-only letter and Czech pieces no
// Slovak-only letter (compared as user-perceived characters).
bool tokenMatchesLanguageScript(std::string_view token, Language language);

struct ScriptMatchingToken {
    int tokenId = 0;
    float probability = 0;  // softmax share over all given logits, 0...1
    bool operator==(const ScriptMatchingToken&) const = default;
};

// The candidate with the largest logit (earliest on ties) whose vocabulary
// text matches the language's script; nothing when none does. Only the
// first min(ids, logits) entries count. The probability is 0 when the
// logits' maximum is not finite.
std::optional<ScriptMatchingToken> bestScriptMatchingToken(const std::vector<int>& candidateIds,
                                                           const std::vector<float>& logits,
                                                           const std::unordered_map<int, std::string>& vocabulary,
                                                           Language language);

}  // namespace ombrisonic
