#pragma once
// A varied store for comparing the pages' fast figures and search with the
// plain reference functions: several hundred records over four months around
// the spring daylight-saving change, built from pieces that mix cases,
// accents (composed and decomposed), ß, dotted and dotless i, Greek, full-width
// letters, CJK, emoji, no-break and other spaces, dashes, empty texts, every
// source and an unknown one, application names (none, empty, iPhone and
// audio-file variants, case variants), languages and notes.

#include "TranscriptFixtures.h"

#include <string>
#include <vector>

namespace tvtest {

inline void addVariedSet(TranscriptFixtureStore& store, int count = 600) {
    static const std::vector<std::string> pieces{
        "call", "Call ", "CALL", "café", "cafe\u0301", "Cafe", "CAFÉ", "Straße", "STRASSE", "İstanbul", "ıi",
        "Σοφία", "σοφία", "ＦＵＬＬ", "full", "日本語", "😀", "a\u00A0b", "x\u2003y", "—", "don't,", "wow!",
        "\t", "\r\n", "  ", "Maren", "noon", "notes", "",
    };
    static const std::vector<std::string> sources{"dictation", "live", "note", "file", "whisper", ""};
    static const std::vector<std::optional<std::string>> apps{
        std::nullopt, std::string(), std::string("Slack"), std::string("slack"), std::string("iPhone companion"),
        std::string("IPHONE"), std::string("Meeting.M4A"), std::string("talk.wav"), std::string("Xcode"),
        std::string("VS Code"), std::string("Mail Café"), std::string("Terminal"),
    };
    static const std::vector<std::string> languages{"auto", "en", "de", "EN", "", "tr"};
    std::vector<FixtureRecord> records;
    unsigned state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFFu;
    };
    for (int i = 0; i < count; ++i) {
        std::string text, raw;
        const auto words = next() % 6;
        for (unsigned w = 0; w < words; ++w) {
            if (w > 0) text += ' ';
            text += pieces[next() % pieces.size()];
        }
        const auto rawWords = next() % 8;
        for (unsigned w = 0; w < rawWords; ++w) {
            if (w > 0) raw += ' ';
            raw += pieces[next() % pieces.size()];
        }
        if (raw.empty()) raw = "um";
        // From about 100 days before 31 March 2026 to two days after it, every hour of the day.
        const int day = 5 - static_cast<int>(next() % 105);
        const int hour = static_cast<int>(next() % 24);
        std::optional<std::string> notes;
        if (next() % 7 == 0) notes = "notes about café and milk";
        records.emplace_back(text, raw, berlinTime(day, hour, static_cast<int>(next() % 60)),
                             static_cast<double>(next() % 400) / 7.0, languages[next() % languages.size()],
                             sources[next() % sources.size()], apps[next() % apps.size()], next() % 5 == 0, notes);
    }
    store.addAll(records);
}

}  // namespace tvtest
