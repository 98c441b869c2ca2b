#pragma once
// What the user reads when a recording or live listening stopped by itself
// (its source was removed, the sound server stopped): what happened, as the
// sound server answers just after, and the way out on this computer. Pure.

#include "talvero/PermissionsCenter.h"

#include <string>

namespace talvero {

// `microphone`: the state read right after the stop; `soundSettings`: the
// desktop has a sound settings program; `live`: live listening stopped,
// else a dictation (whose words until then are transcribed).
std::string interruptionExplanation(PermissionsCenter::MicrophoneState microphone, bool soundSettings, bool live);

// The explanation once the dictation's transcription failed after all: the
// same, without its word that what was said is transcribed.
std::string interruptionWithoutTranscript(const std::string& explanation);

}  // namespace talvero
