#pragma once
// Records as a heavy user's store holds them, for the benchmarks that open
// pages over large histories: dictations of about 600 characters (sentences
// drawn from a vocabulary with a few accented words, the record's number in
// the text so every text is its own; the raw text the same speech in lower
// case with fillers), every source, several applications and languages,
// one every 103 seconds back from `newest`.

#include "talvero/Clock.h"
#include "talvero/TranscriptRecord.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace benchsupport {

inline talvero::TranscriptRecord::Values dictationValues(std::size_t i, talvero::WallTime newest) {
    static const std::vector<std::string> words{
        "the", "launch", "notes", "for", "Maren", "before", "Friday", "and", "we", "should", "review", "agenda",
        "meeting", "café", "budget", "numbers", "quarter", "customer", "feedback", "release", "schedule", "team",
        "design", "draft", "send", "please", "update", "Zürich", "office", "travel", "résumé", "candidate",
        "interview", "tomorrow", "morning", "afternoon", "project", "timeline", "risk", "deadline", "server",
        "deploy", "test", "module", "download", "flaky", "suite", "tonight", "invoice", "contract", "Jonas",
        "thanks", "quick", "answer", "works", "naïve", "approach", "measure", "memory", "search", "history",
        "insights", "record", "dictation", "keyboard", "window", "screen", "follow", "up", "with", "legal",
        "about", "pricing", "page", "copy", "change", "bring", "printed", "slides", "to", "a", "of", "in", "on"};
    static const char* const apps[] = {"Slack", "Mail", "Terminal", "iPhone companion", "Notes", "Code", ""};
    static const char* const sources[] = {"dictation", "dictation", "dictation", "live", "dictation",
                                          "note",      "dictation", "file",      "dictation", "live"};
    static const char* const languages[] = {"auto", "en", "de", "en"};
    std::uint64_t state = 0x9E3779B97F4A7C15ULL * (i + 1);
    const auto next = [&state] {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    };
    std::string text, raw;
    bool sentenceStart = true;
    while (text.size() < 590) {
        std::string word = words[next() % words.size()];
        std::string spoken = word;
        if (!spoken.empty() && spoken[0] >= 'A' && spoken[0] <= 'Z') spoken[0] = static_cast<char>(spoken[0] + 32);
        if (sentenceStart && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
        if (!text.empty()) text += ' ';
        if (!raw.empty()) raw += ' ';
        if (next() % 9 == 0) raw += "um ";
        text += word;
        raw += spoken;
        sentenceStart = next() % 12 == 0;
        if (sentenceStart) text += next() % 4 == 0 ? "?" : ".";
    }
    text += " Number " + std::to_string(i) + ".";
    raw += " number " + std::to_string(i);
    talvero::TranscriptRecord::Values values;
    values.id = talvero::Uuid::random();
    values.text = std::move(text);
    values.rawText = std::move(raw);
    values.createdAt = newest - std::chrono::seconds(static_cast<long long>(i) * 103);
    values.duration = 20.0 + static_cast<double>(i % 40);
    values.language = languages[i % 4];
    values.modelID = "parakeet-tdt-0.6b-v3";
    values.sourceRaw = sources[i % 10];
    values.appName = std::string(apps[i % 7]);
    return values;
}

}  // namespace benchsupport
