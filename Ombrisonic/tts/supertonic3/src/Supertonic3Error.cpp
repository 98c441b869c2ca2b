/*
 * Builds the error values that the Supertonic3 code throws. Each factory pairs a case, which
 * callers can branch on, with a finished message for people, so throw sites pass only the varying
 * parts. Four factories also hand over a third value, the language code, style component or stage,
 * so that it can be read without parsing the message. The factories only return the error;
 * throwing it is left to the caller.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3Error.h"

#include "ombrisonic/tts/supertonic3/Supertonic3Types.h"

namespace ombrisonic {

// Separators go before every element but the first, so {1, 80} gives "[1, 80]", one value gives no
// comma, and an empty list gives "[]". The tensor helpers also use it to print shapes in their own
// errors.
std::string supertonic3ListText(const std::vector<std::int64_t>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(values[i]);
    }
    return text + "]";
}

Supertonic3Error Supertonic3Error::modelFileNotFound(const std::string& name) {
    return {Case::modelFileNotFound, "Supertonic3 model file not found: " + name};
}

Supertonic3Error Supertonic3Error::corruptedModel(const std::string& name, const std::string& underlying) {
    return {Case::corruptedModel, "Supertonic3 model appears corrupted: " + name + " (" + underlying + ")"};
}

Supertonic3Error Supertonic3Error::downloadFailed(const std::string& text) {
    return {Case::downloadFailed, "Supertonic3 download failed: " + text};
}

// The message lists every supported language, so it follows availableLanguages() without a second
// list to maintain. The emptiness test on the text built so far keeps a leading comma out.
Supertonic3Error Supertonic3Error::unsupportedLanguage(const std::string& code) {
    std::string available;
    for (const auto& language : Supertonic3Constants::availableLanguages()) {
        if (!available.empty()) available += ", ";
        available += language;
    }
    return {Case::unsupportedLanguage, "Supertonic3 unsupported language '" + code + "'. Available: " + available,
            code};
}

Supertonic3Error Supertonic3Error::voiceStyleLoadFailed(const std::string& path, const std::string& underlying) {
    return {Case::voiceStyleLoadFailed, "Supertonic3 voice style load failed at " + path + ": " + underlying};
}

// Both shapes go through supertonic3ListText, so a wrong rank shows as clearly as a wrong size,
// for example "expected [1, 8, 16], got [8, 16]".
Supertonic3Error Supertonic3Error::voiceStyleShapeMismatch(const std::string& component,
                                                           const std::vector<std::int64_t>& expected,
                                                           const std::vector<std::int64_t>& got) {
    return {Case::voiceStyleShapeMismatch,
            "Supertonic3 voice style " + component + " shape mismatch: expected " + supertonic3ListText(expected) +
                ", got " + supertonic3ListText(got),
            component};
}

Supertonic3Error Supertonic3Error::unicodeIndexerLoadFailed(const std::string& text) {
    return {Case::unicodeIndexerLoadFailed, "Supertonic3 unicode_indexer.json load failed: " + text};
}

Supertonic3Error Supertonic3Error::configLoadFailed(const std::string& text) {
    return {Case::configLoadFailed, "Supertonic3 tts.json load failed: " + text};
}

Supertonic3Error Supertonic3Error::textTooLong(std::int64_t charCount, std::int64_t maxLength) {
    return {Case::textTooLong, "Supertonic3 input chunk has " + std::to_string(charCount) +
                                   " chars; max chunk length is " + std::to_string(maxLength) + "."};
}

// The stage is used twice: inside the sentence and as the separate third value. Callers pass model
// names such as "vocoder", but also "silence" when the gap between chunks is too long.
Supertonic3Error Supertonic3Error::inferenceFailed(const std::string& stage, const std::string& underlying) {
    return {Case::inferenceFailed, "Supertonic3 " + stage + " inference failed: " + underlying, stage};
}

// Expected and got are free text rather than dimension lists, because some callers report a shape
// and others an element count such as "count=96".
Supertonic3Error Supertonic3Error::invalidTensorShape(const std::string& stage, const std::string& expected,
                                                      const std::string& got) {
    return {Case::invalidTensorShape,
            "Supertonic3 " + stage + " tensor shape mismatch: expected " + expected + ", got " + got, stage};
}

Supertonic3Error Supertonic3Error::notInitialized() {
    return {Case::notInitialized, "Supertonic3 manager has not been initialized. Call initialize() first."};
}

Supertonic3Error Supertonic3Error::emptyText() {
    return {Case::emptyText, "Supertonic3 received empty text after normalization."};
}

}  // namespace ombrisonic
