#pragma once
// The shell's operations over the application's environment: dictation and
// live listening, file transcription (the sample run), the hot keys and the
// start-up work. Desktop calls (web addresses, the clipboard, quitting, the
// trust prompt) are left for main to add. Every operation holds the
// environment weakly, except a file transcription while it runs. Main thread only.

#include "talvero/pages/ShellOperations.h"

#include <memory>

namespace talvero {
class AppEnvironment;
}

namespace talvero::pages {

ShellOperations environmentOperations(const std::shared_ptr<AppEnvironment>& environment);

}  // namespace talvero::pages
