#pragma once
// What the user meant by a raw transcript, before cleanup: a leading wake
// phrase ("hey talvero", "okay talvero", "ok talvero", "talvero"), a whole
// utterance that is a spoken keyboard command, or text with spoken
// punctuation (English and German) turned into marks.
// Pure, thread-safe and never throws.

#include "talvero/VoiceCommandAction.h"

#include <optional>
#include <string>
#include <string_view>

namespace talvero {

// The label reported when the wake phrase was required and missing.
inline constexpr std::string_view kWakeWordRequiredLabel = "Wake word required";

struct InterpretationResult {
    std::string text;                          // the text to use; empty when a command was recognized
    std::optional<VoiceCommandAction> action;  // the recognized command
    std::optional<std::string> label;          // the command's label, or kWakeWordRequiredLabel; none for text

    friend bool operator==(const InterpretationResult&, const InterpretationResult&) = default;
};

// Trims; removes a leading wake phrase when commands are on or it is required
// (required and missing: the trimmed text with kWakeWordRequiredLabel); with
// commands on, a whole utterance that is a command phrase gives that command
// and empty text; otherwise spoken punctuation becomes marks and the white
// space is normalized. A step whose pattern reaches its time limit is skipped.
InterpretationResult interpretTranscript(std::string_view transcript, bool commandsEnabled, bool wakeWordRequired);

// Runs of spaces and tabs become one space; spaces before , . ; : ! ? … and
// around line breaks go; at most one blank line; then trim.
std::string normalizeWhitespace(std::string_view text);

}  // namespace talvero
