/*
 * Turns a set of policy flags into text, joining the names with '+', or "actual" when none of the
 * three is set.
 */
#include "ombrisonic/asr/InferenceLengthPolicy.h"

namespace ombrisonic {

std::string InferenceLengthPolicy::description() const {
    std::string text;
    const auto append = [&](InferenceLengthPolicy member, const char* name) {
        if (!contains(member)) return;
        if (!text.empty()) text += '+';
        text += name;
    };
    // The order of these calls fixes the order in the text: "encoderFull+trimmedTail", never the
    // reverse.
    append(encoderFull, "encoderFull");
    append(preprocessorFull, "preprocessorFull");
    append(trimmedTail, "trimmedTail");
    return text.empty() ? "actual" : text;
}

}  // namespace ombrisonic
