/*
 * Builds the exceptions that report a failed constants load. The named factories pick a case and
 * pass zero for sizes that do not apply; the constructor turns case, text and sizes into the
 * what() message and also keeps them as separate fields.
 */
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include <nlohmann/json.hpp>

namespace ombrisonic::PocketTtsConstantsLoader {

namespace {

// Tensor names come from the file and need not be valid UTF-8.
std::string pocketLoadErrorQuoted(const std::string& text) {
    // The result carries its own quotes and escapes, stays on one line (-1) and keeps non-ASCII
    // text as it is. The replace handler substitutes invalid bytes, where the default handler
    // would throw while the error is being built.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Only invalidSize uses the two numbers: text w.bin with 8 and 4 gives invalidSize("w.bin",
// expected: 8, actual: 4).
std::string pocketLoadErrorDescription(LoadError::Case errorCase, const std::string& text, std::int64_t expected,
                                       std::int64_t actual) {
    switch (errorCase) {
        case LoadError::Case::fileNotFound: return "fileNotFound(" + pocketLoadErrorQuoted(text) + ")";
        case LoadError::Case::invalidSize:
            return "invalidSize(" + pocketLoadErrorQuoted(text) + ", expected: " + std::to_string(expected) +
                   ", actual: " + std::to_string(actual) + ")";
        case LoadError::Case::malformed: return "malformed(" + pocketLoadErrorQuoted(text) + ")";
        case LoadError::Case::tokenizerLoadFailed: return "tokenizerLoadFailed(" + pocketLoadErrorQuoted(text) + ")";
    }
    return text;
}

}  // namespace

// The base class is initialised first, so the message is built before text_ takes the string away.
LoadError::LoadError(Case errorCase, std::string text, std::int64_t expected, std::int64_t actual)
    : std::runtime_error(pocketLoadErrorDescription(errorCase, text, expected, actual)),
      case_(errorCase),
      text_(std::move(text)),
      expected_(expected),
      actual_(actual) {}

LoadError LoadError::fileNotFound(std::string text) { return {Case::fileNotFound, std::move(text), 0, 0}; }
LoadError LoadError::invalidSize(std::string text, std::int64_t expected, std::int64_t actual) {
    return {Case::invalidSize, std::move(text), expected, actual};
}
LoadError LoadError::malformed(std::string text) { return {Case::malformed, std::move(text), 0, 0}; }
LoadError LoadError::tokenizerLoadFailed(std::string text) {
    return {Case::tokenizerLoadFailed, std::move(text), 0, 0};
}

}  // namespace ombrisonic::PocketTtsConstantsLoader
