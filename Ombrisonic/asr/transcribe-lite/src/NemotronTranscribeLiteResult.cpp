/*
 * Turns a list of timed words into plain text, speaker turns and a speed figure, and converts
 * single words to and from JSON.
 */
#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteResult.h"

#include <nlohmann/json.hpp>

namespace ombrisonic {

namespace {

std::string transcribeLiteJoin(const std::vector<NemotronTranscribeLiteWord>& words) {
    std::string text;
    for (const auto& word : words) {
        // Comparing addresses singles out the first element, so no space leads the text even when
        // words repeat.
        if (&word != &words.front()) text += ' ';
        text += word.text;
    }
    return text;
}

}  // namespace

std::string NemotronTranscribeLiteWord::toJson() const {
    nlohmann::json json{{"text", text}, {"start", start}};
    if (speaker) json["speaker"] = *speaker;
    // dump() throws if the text is not valid UTF-8.
    return json.dump();
}

// A missing "text" or "start", or a value of the wrong type, throws; "speaker" may be absent or
// null.
NemotronTranscribeLiteWord NemotronTranscribeLiteWord::fromJson(const std::string& text) {
    const nlohmann::json json = nlohmann::json::parse(text);
    NemotronTranscribeLiteWord word;
    word.text = json.at("text").get<std::string>();
    word.start = json.at("start").get<double>();
    if (json.contains("speaker") && !json.at("speaker").is_null()) word.speaker = json.at("speaker").get<int>();
    return word;
}

std::string NemotronTranscribeLiteResult::Turn::text() const { return transcribeLiteJoin(words); }

std::string NemotronTranscribeLiteResult::text() const { return transcribeLiteJoin(words); }

std::vector<NemotronTranscribeLiteResult::Turn> NemotronTranscribeLiteResult::turns() const {
    std::vector<Turn> turns;
    for (const auto& word : words) {
        // A turn opens whenever the speaker changes and takes its first word's start. Speakers 0,
        // 0, 1, 0 give three turns, since a returning speaker is not merged with the earlier turn.
        if (turns.empty() || turns.back().speaker != word.speaker) turns.push_back(Turn{word.speaker, word.start, {}});
        turns.back().words.push_back(word);
    }
    return turns;
}

double NemotronTranscribeLiteResult::rtfx() const {
    return timings.totalSeconds > 0 ? durationSeconds / timings.totalSeconds : 0.0;
}

}  // namespace ombrisonic
