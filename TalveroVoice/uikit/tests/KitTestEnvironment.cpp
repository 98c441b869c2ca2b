// Every kit test runs with the typefaces registered, animations off and a
// light application palette, in light mode unless it says otherwise.
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"

#include <gtest/gtest.h>

namespace {

class KitTestEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        talvero::uikit::registerKitFonts();
        talvero::uikit::Motion::setAnimationsEnabled(false);
        talvero::uikit::setCurrentAppearanceMode(talvero::uikit::AppearanceMode::light);
    }
};

[[maybe_unused]] const auto* const kKitTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new KitTestEnvironment);

}  // namespace
