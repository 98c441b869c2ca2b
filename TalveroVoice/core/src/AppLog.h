#pragma once
// The application's own records: one line each to the system log, and to
// the terminal it was started from. Lines name events, lengths, outcomes and
// reasons; never a transcript, audio or anything the user typed or said.
#include <string_view>

namespace talvero::applog {

void info(std::string_view line);
void error(std::string_view line);

}  // namespace talvero::applog
