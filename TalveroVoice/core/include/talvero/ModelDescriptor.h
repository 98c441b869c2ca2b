#pragma once
// A row of the application's built-in model catalogue, the catalogue itself
// and the rule that picks the model the user chose. Plain values; the
// catalogue is built once and read-only, so every function is thread-safe.

#include "ombrisonic/asr/AsrModelVersion.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero {

class UserDefaultsReader;

struct ModelDescriptor {
    // Planned rows are listed but never installed; experimental ones install
    // and load like available ones.
    enum class Availability { available, experimental, planned };

    std::string id{};           // stable; key of the model store's maps and of the default-model setting
    std::string name{};         // display name
    std::string provider{};     // who made or ported the model
    std::string category{};     // model family label
    std::string summary{};      // one sentence
    std::string languages{};    // language coverage
    std::string sizeLabel{};    // approximate download size, shown until a size is measured
    std::string license{};      // licence label
    std::string performance{};  // speed or compute note
    Availability availability = Availability::available;
    // The batch model set this row installs and loads; none for rows with no
    // model that runs here.
    std::optional<ombrisonic::AsrModelVersion> version{};
    std::string repo{};   // "owner/name" on the model host, informational; empty when none
    std::string minOS{};  // minimum system label

    bool operator==(const ModelDescriptor&) const = default;

    // The setting that holds the chosen row's id.
    static constexpr std::string_view defaultModelIDKey = "defaultModelID";

    // Every row, in display order; the same vector for the life of the process.
    static const std::vector<ModelDescriptor>& catalog();
    // The first row whose id equals `id` exactly (case-sensitive), or nothing.
    static const ModelDescriptor* find(std::string_view id);
    // What the user reads for the model a transcript was made with: its
    // row's display name, never the id; "Removed model" for an id no row has
    // (a model since dropped), nothing for none.
    static std::string shownName(std::string_view id);
    // The model used when the setting names no installable row: the first
    // row that has a model set here.
    static const ModelDescriptor& defaultModel();
    // The chosen model: the row `defaultModelID` names when that row has a
    // model set here, else defaultModel(). A stale, mistyped or empty id
    // therefore behaves like the default.
    static const ModelDescriptor& selected(std::string_view defaultModelID);
    // The same with the setting read from `defaults` (missing: the default).
    static const ModelDescriptor& selected(const UserDefaultsReader& defaults);
};

}  // namespace talvero
