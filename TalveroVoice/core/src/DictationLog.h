#pragma once
// The words of the dictation's log records (AppLog): lengths and outcomes,
// never the text. Pure.
#include "talvero/TextInsertion.h"
#include "talvero/TranscriptionEngine.h"

#include <optional>
#include <string>

namespace talvero::dictationlog {

// "3.40 s", in the C locale whatever the process's.
std::string seconds(double value);

// "dictation: transcribed 3.40 s of audio with <model> in 0.52 s; <delivery>",
// the delivery read from what finishing left: no text, typed, copied, or
// copied after typing stopped part-way, with `reason` (why it was not typed,
// InsertionResult::reason) after a colon where there is one.
std::string transcribed(const TranscriptionOutput& output, double duration, bool noText,
                        const std::optional<InsertionOutcome>& insertion, const std::string& reason = {});

}  // namespace talvero::dictationlog
