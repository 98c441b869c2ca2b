/*
 * Turns a speaker sample, a text and an emotion into the token ids the speech model is prefilled
 * with, and turns the ids it generates back into codec codes. SpeakerReference::read supplies the
 * codes and transcript that build takes; build normalizes both texts, encodes them and lays out
 * the prompt, and extractCodes undoes the offset that build adds. Both directions rest on one
 * mapping: code c is the token whose id is that of <|speech_0|> plus c. A PromptError carries a
 * kind that callers can branch on, while a sample with wrong contents raises SampleError.
 */
#include "ombrisonic/tts/neutts/NeuTtsPrompt.h"

#include "ombrisonic/tts/frontend/SafetensorsContainer.h"
#include "ombrisonic/tts/neutts/NeuTtsConstants.h"

#include <nlohmann/json.hpp>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>

namespace ombrisonic::NeuTtsPrompt {

namespace {

namespace K = NeuTtsConstants;

template <std::size_t N>
std::string neuTtsPromptJoined(const std::array<const char*, N>& names) {
    std::string joined;
    for (const char* name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. find must not be empty: it would match at every position and the loop would
// not end.
std::string neuTtsPromptReplaced(std::string text, std::string_view find, std::string_view with) {
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + with.size())) {
        text.replace(at, find.size(), with);
    }
    return text;
}

void neuTtsPromptAppend(std::vector<std::int64_t>& ids, const std::vector<std::int64_t>& more) {
    ids.insert(ids.end(), more.begin(), more.end());
}

}  // namespace

PromptError::PromptError(Case kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}

PromptError PromptError::unknownSpeaker(const std::string& name) {
    return {Case::unknownSpeaker, "Unknown speaker '" + name + "'. Available: " + neuTtsPromptJoined(K::speakers)};
}

PromptError PromptError::unknownEmotion(const std::string& name) {
    return {Case::unknownEmotion, "Unknown emotion '" + name + "'. Available: " + neuTtsPromptJoined(K::emotions)};
}

PromptError PromptError::missingSpecialToken(const std::string& token) {
    return {Case::missingSpecialToken, "Special token " + token + " missing from tokenizer vocabulary"};
}

PromptError PromptError::promptTooLong(std::int64_t count, std::int64_t limit) {
    return {Case::promptTooLong, "Prompt is " + std::to_string(count) + " tokens; prefill window is " +
                                     std::to_string(limit) + ". Use shorter text."};
}

// The file must hold an object with a "codes" array and a "text" string; other keys are ignored.
// Text that is not JSON at all fails in the parser, with its own exception instead of SampleError.
SpeakerReference SpeakerReference::read(const std::filesystem::path& file) {
    const auto bytes = safetensors::readWholeFile(file.string());
    const auto root = nlohmann::json::parse(bytes.begin(), bytes.end());
    const std::string name = file.string();
    if (!root.is_object()) throw SampleError(name + ": not a JSON object");
    const auto codes = root.find("codes");
    const auto text = root.find("text");
    if (codes == root.end() || !codes->is_array()) throw SampleError(name + ": missing \"codes\" array");
    if (text == root.end() || !text->is_string()) throw SampleError(name + ": missing \"text\" string");
    SpeakerReference reference;
    reference.text = text->get<std::string>();
    reference.codes.reserve(codes->size());
    for (std::size_t i = 0; i < codes->size(); ++i) {
        // Unsigned and signed numbers are compared apart, because an unsigned value beyond the
        // int64 range would not survive being read as int64. A number written as 3.0 is a float to
        // the parser and is rejected.
        const auto& code = (*codes)[i];
        // Outside the codebook a code would name no speech token (or overflow).
        const bool valid = code.is_number_integer() &&
                           (code.is_number_unsigned() ? code.get<std::uint64_t>() < K::codebookSize
                                                      : code.get<std::int64_t>() >= 0 &&
                                                            code.get<std::int64_t>() < K::codebookSize);
        if (!valid) throw SampleError(name + ": code " + std::to_string(i) + " is not in 0...65535");
        reference.codes.push_back(code.get<std::int64_t>());
    }
    return reference;
}

// ordered_json keeps the insertion order, so "codes" is written before "text". The result has the
// shape that read accepts.
std::string SpeakerReference::json() const {
    nlohmann::ordered_json root;
    root["codes"] = codes;
    root["text"] = text;
    return root.dump();
}

// Curly quotes are replaced by hand because NFKC leaves them as they are. NFKC then folds
// compatibility forms, such as the single ligature character for "fi" into two letters. If ICU
// reports an error, the text with only its quotes folded is returned, so this step does not make a
// synthesis fail.
std::string normalize(std::string_view text) {
    std::string folded(text);
    folded = neuTtsPromptReplaced(std::move(folded), "\u2018", "'");
    folded = neuTtsPromptReplaced(std::move(folded), "\u2019", "'");
    folded = neuTtsPromptReplaced(std::move(folded), "\u201C", "\"");
    folded = neuTtsPromptReplaced(std::move(folded), "\u201D", "\"");
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return folded;
    const auto source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(folded.data(), static_cast<int32_t>(folded.size())));
    const auto normalized = nfkc->normalize(source, status);
    if (U_FAILURE(status)) return folded;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

// Comparing a string_view with a const char* compares characters, not pointers. The match is
// exact, so case matters.
bool isSpeaker(std::string_view name) {
    return std::any_of(K::speakers.begin(), K::speakers.end(), [&](const char* s) { return name == s; });
}

bool isEmotion(std::string_view name) {
    return std::any_of(K::emotions.begin(), K::emotions.end(), [&](const char* e) { return name == e; });
}

std::int64_t requireTokenId(std::string_view token, const NeuTtsBpeTokenizer& tokenizer) {
    const auto id = tokenizer.tokenId(token);
    if (!id) throw PromptError::missingSpecialToken(std::string(token));
    return *id;
}

// The prompt is text start, text ids, text end, speech start, then one token per reference code.
// It ends in speech tokens, so the model continues them in the reference voice.
std::vector<std::int64_t> build(const NeuTtsBpeTokenizer& tokenizer, std::string_view text,
                                std::span<const std::int64_t> codes, std::string_view transcript,
                                std::string_view emotion) {
    if (!isEmotion(emotion)) throw PromptError::unknownEmotion(std::string(emotion));
    const auto reference = normalize(transcript);
    const auto spoken = normalize(text);
    std::vector<std::int64_t> textIds;
    // Neutral has no tag: transcript and text are joined by a space and encoded in one go. For
    // other emotions the tag's id stands between the two separately encoded parts, and no space is
    // added.
    if (emotion == "neutral") {
        textIds = tokenizer.encode(reference + " " + spoken);
    } else {
        std::string tag(emotion);
        // Subtracting 32 turns ASCII a to z into capitals, "happy" into "HAPPY". It is right for
        // lowercase letters only, so a new emotion name with a digit or hyphen would need another
        // way.
        std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return static_cast<char>(c - 32); });
        const auto tagId = requireTokenId("<|" + tag + "|>", tokenizer);
        textIds = tokenizer.encode(reference);
        textIds.push_back(tagId);
        neuTtsPromptAppend(textIds, tokenizer.encode(spoken));
    }
    const auto s0 = requireTokenId("<|speech_0|>", tokenizer);
    const auto textStart = requireTokenId("<|TEXT_PROMPT_START|>", tokenizer);
    const auto textEnd = requireTokenId("<|TEXT_PROMPT_END|>", tokenizer);
    const auto speechStart = requireTokenId("<|SPEECH_GENERATION_START|>", tokenizer);

    // The 3 stands for the start, end and speech markers: 10 text ids and 50 codes make 63 tokens.
    // A prompt of exactly prefillLength still passes.
    const auto count = static_cast<std::int64_t>(textIds.size() + codes.size()) + 3;
    if (count > K::prefillLength) throw PromptError::promptTooLong(count, K::prefillLength);

    std::vector<std::int64_t> prompt;
    prompt.reserve(static_cast<std::size_t>(count));
    prompt.push_back(textStart);
    neuTtsPromptAppend(prompt, textIds);
    prompt.push_back(textEnd);
    prompt.push_back(speechStart);
    // The sum is tested as s0 > max - code, since adding first could overflow. The earlier tests
    // have already made code non-negative and small, so the subtraction stays in range.
    for (const auto code : codes) {
        // Codes were checked against the codebook when the sample was read.
        if (code < 0 || code >= K::codebookSize || s0 > std::numeric_limits<std::int32_t>::max() - code) {
            throw std::out_of_range("speech code " + std::to_string(code) + " gives no model token id");
        }
        prompt.push_back(s0 + code);
    }
    // Text and marker ids come from the tokenizer file as 64-bit values and have not been
    // range-checked until here.
    for (const auto id : prompt) {
        if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max()) {
            throw std::out_of_range("token id " + std::to_string(id) + " does not fit the model's int32 input");
        }
    }
    return prompt;
}

// With <|speech_0|> at 400, the ids 303, 400 and 407 give the codes 0 and 7. Ids below the first
// speech token or past the codebook are dropped without an error, and the order is kept. An empty
// result is left for the caller to judge.
std::vector<std::int64_t> extractCodes(const NeuTtsBpeTokenizer& tokenizer, std::span<const std::int64_t> generated) {
    const auto s0 = tokenizer.tokenId("<|speech_0|>");
    if (!s0) throw PromptError::missingSpecialToken("<|speech_0|>");
    std::vector<std::int64_t> codes;
    for (const auto token : generated) {
        // Ids and s0 come from int32-checked ranges, so the difference cannot overflow.
        if (token < *s0) continue;
        const auto code = token - *s0;
        if (code < K::codebookSize) codes.push_back(code);
    }
    return codes;
}

}  // namespace ombrisonic::NeuTtsPrompt
