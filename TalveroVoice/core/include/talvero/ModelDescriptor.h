#pragma once
// A row of the application's model catalogue.

#include "ombrisonic/asr/AsrModelVersion.h"

#include <optional>
#include <string>

namespace talvero {

struct ModelDescriptor {
    std::string id;    // the model's identifier
    std::string name;  // what the user reads
    // The batch recognizer's version; nothing for rows that are not its models.
    std::optional<ombrisonic::AsrModelVersion> version;
};

}  // namespace talvero
