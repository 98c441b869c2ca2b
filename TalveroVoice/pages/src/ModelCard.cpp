/*
 * Supplies the default model's menu text, the models offered in that menu, and the idle minute
 * choices with their labels.
 */
#include "talvero/pages/ModelCard.h"

#include "talvero/ModelDescriptor.h"

namespace talvero::pages {

std::string defaultModelMenuText(std::string_view defaultModelID) {
    const ModelDescriptor* row = ModelDescriptor::find(defaultModelID);
    return row ? row->name : std::string("Choose");
}

std::vector<const ModelDescriptor*> defaultModelItems() {
    std::vector<const ModelDescriptor*> items;
    // Taken by reference so that the stored pointers refer to the catalog's own rows; a copy would
    // leave them dangling after its turn of the loop.
    for (const auto& row : ModelDescriptor::catalog()) {
        if (row.version) items.push_back(&row);
    }
    return items;
}

const std::vector<int>& idleMinuteChoices() {
    static const std::vector<int> choices{5, 10, 15, 30};
    return choices;
}

std::string idleMinutesText(long long minutes) { return std::to_string(minutes) + " min"; }

}  // namespace talvero::pages
