/*
 * Checks the lists, texts and row controls that ModelsModel derives for a page of downloadable
 * models. Each call is static and gets its whole input as arguments or from the built-in
 * catalogue, so the tests need no fixture, store or event loop and can run in any order. Expected
 * strings are compared whole, so a change of wording, spacing or rounding in the model has to be
 * made here too.
 */
#include "talvero/pages/ModelsModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace models_model_tests {

using talvero::ModelInstallState;
using talvero::pages::ModelRowControl;
using talvero::pages::ModelsModel;
using Kind = ModelRowControl::Kind;

// Only rows with a model set that runs here are listed; the catalogue has
// none yet for Ultra, TDT-CTC 110M and Japanese, and the planned rows never.
TEST(ModelsModel, ListsExactlyTheInstallableRowsInCatalogueOrder) {
    std::vector<std::string> names;
    for (const auto& row : ModelsModel::listedRows()) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Parakeet TDT v3", "Parakeet TDT v2"}));
    // The full catalogue is counted beside the two listed names, so adding an entry fails here
    // even when it isn't listed.
    EXPECT_EQ(talvero::ModelDescriptor::catalog().size(), 10u);
}

// Sizes are summed over the map before a unit is chosen, and units are decimal: 600,000,000 +
// 70,600,000 bytes gives 670.6 MB. Entries of zero bytes count as no models, the same as an empty
// map.
TEST(ModelsModel, TotalSizeText) {
    const struct {
        std::map<std::string, std::int64_t> sizes;
        std::string expected;
    } cases[] = {
        {{}, "NO MODELS"},
        {{{"parakeet-v3", 0}, {"parakeet-v2", 0}}, "NO MODELS"},
        {{{"parakeet-v3", 512}}, "512 BYTES"},
        {{{"parakeet-v3", 12'000}}, "12 KB"},
        {{{"parakeet-v3", 600'000'000}, {"parakeet-v2", 70'600'000}}, "670.6 MB"},
        {{{"parakeet-v3", 1'250'000'000}}, "1.25 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelsModel::totalSizeText(c.sizes), c.expected);
}

// Percentages are cut, not rounded: 0.999 reads 99% and 0.437 reads 43%, so 100% appears only at a
// full 1.0.
TEST(ModelsModel, ControlPerStateAndDefault) {
    // NaN stands for a fraction that isn't known; both the bar and the label must fall back to 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        ModelInstallState state;
        // Decides the installed rows: false gives both flags true, true gives both false.
        bool isDefault;
        ModelRowControl expected;
    } cases[] = {
        {ModelInstallState::downloading(0.42, "Downloading model"), false,
         {Kind::progress, 0.42, "Downloading model · 42%", false, false, ""}},
        {ModelInstallState::downloading(0.999, "Checking files"), true,
         {Kind::progress, 0.999, "Checking files · 99%", false, false, ""}},
        {ModelInstallState::downloading(1.0, "Downloading model"), false,
         {Kind::progress, 1.0, "Downloading model · 100%", false, false, ""}},
        {ModelInstallState::downloading(nan, "Downloading model"), false,
         {Kind::progress, 0.0, "Downloading model · 0%", false, false, ""}},
        // Why it failed and what to do, next to Retry.
        {ModelInstallState::failed("The hub refused."), false, {Kind::retry, 0, "", false, false, "The hub refused."}},
        // An earlier download stopped: the bar where it stood, and Resume.
        {ModelInstallState::partial(0.437), true, {Kind::resume, 0.437, "Paused · 43%", false, false, ""}},
        {ModelInstallState::partial(nan), false, {Kind::resume, 0.0, "Paused · 0%", false, false, ""}},
        {ModelInstallState::notInstalled(), true, {Kind::install, 0, "", false, false, ""}},
        {ModelInstallState::installed(), false, {Kind::installed, 0, "", true, true, ""}},
        {ModelInstallState::installed(), true, {Kind::installed, 0, "", false, false, ""}},
        {ModelInstallState::damaged({"vocab.txt"}, "The file vocab.txt of Parakeet TDT v3 is damaged."), false,
         {Kind::reinstall, 0, "", false, false, "The file vocab.txt of Parakeet TDT v3 is damaged."}},
    };
    // The label is empty outside the downloading and partial rows, so a failure there has to be
    // told from the compared values.
    for (const auto& c : cases) EXPECT_EQ(ModelsModel::control(c.state, c.isDefault), c.expected) << c.expected.progressLabel;
}

TEST(ModelsModel, RemovalMessageNamesTheRowOrThisModel) {
    EXPECT_EQ(ModelsModel::removalMessage(*talvero::ModelDescriptor::find("parakeet-v2")),
              "The downloaded files for Parakeet TDT v2 will be deleted.");
    // Without a descriptor the sentence stays whole, with "this model" in place of the name.
    EXPECT_EQ(ModelsModel::removalMessage(std::nullopt), "The downloaded files for this model will be deleted.");
}

}  // namespace models_model_tests
