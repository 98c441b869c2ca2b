#pragma once
// Why live listening did not start, in the words the user reads: what is
// wrong and what to do about it. Value type.

#include <string>

namespace talvero {

struct LiveStartProblem {
    enum class Kind {
        modelMissing,      // the selected model is not installed
        microphoneNeeded,  // the sound server does not let this application record
        captureFailed,     // the capture did not start (no input device, a refused format)
    };
    Kind kind;
    std::string message;  // what is wrong: one or two full sentences
    std::string wayOut;   // what to do, naming where; may be empty when `message` says it
    friend bool operator==(const LiveStartProblem&, const LiveStartProblem&) = default;
};

}  // namespace talvero
