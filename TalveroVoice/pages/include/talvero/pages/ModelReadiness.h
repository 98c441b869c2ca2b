#pragma once
// What the default model's install state means for dictation, in the words
// Home, the sidebar and the welcome guide show: ready, or what is still
// needed. Pure; safe from any thread.

#include "talvero/ModelDescriptor.h"
#include "talvero/ModelInstallState.h"

#include <string>

namespace talvero::pages {

struct ModelReadiness {
    bool ready = false;  // installed: dictation can run
    // Short, for a status line: the model's name when ready, else how it
    // stands ("Install a model", "Installing · 43%", "Install failed", ...).
    std::string status;
    // A sentence on what is still needed and how; empty when ready.
    std::string need;
    bool operator==(const ModelReadiness&) const = default;
};

ModelReadiness modelReadiness(const ModelDescriptor& model, const ModelInstallState& state);

}  // namespace talvero::pages
