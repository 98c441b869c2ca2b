/*
 * Passes text and language code to the C grammar library and returns its answer as an owned
 * string, or nullopt when the library returns null.
 */
#include "ombrisonic/tts/frontend/GrammarCall.h"

#include "textnorm/ruvo.h"

#include <memory>

namespace ombrisonic {

std::optional<std::string> ruvoGrammarCall(std::string_view text, std::string_view languageCode) {
    // The views may lack the terminating zero that c_str() supplies.
    const std::string input(text);
    const std::string code(languageCode);
    const std::unique_ptr<char, decltype(&ruvo_free_string)> result(ruvo_tn_fst(input.c_str(), code.c_str()),
                                                                     &ruvo_free_string);
    if (!result) return std::nullopt;
    return std::string(result.get());
}

}  // namespace ombrisonic
