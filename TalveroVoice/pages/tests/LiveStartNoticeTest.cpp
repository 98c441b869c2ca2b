// What Home and the tray say after a start of live listening that did not
// happen: over every kind of problem, listening or not, and a missing model
// installed since.
#include "talvero/pages/LiveStartNotice.h"

#include "talvero/ModelDescriptor.h"

#include "ShellFixture.h"

namespace live_start_notice_tests {

namespace pages = talvero::pages;
using talvero::AppSection;
using talvero::LiveStartProblem;
using Kind = LiveStartProblem::Kind;

TEST(LiveStartNoticeTest, EachProblemLeadsToThePageThatHelpsWhileItHolds) {
    const LiveStartProblem model{Kind::modelMissing, "Install a speech model before starting live listening.",
                                 "Open Models in the Talvero Vurer window to install one."};
    const LiveStartProblem microphone{Kind::microphoneNeeded, "No sound server is running, then try again.", ""};
    const LiveStartProblem capture{Kind::captureFailed, "No microphone is available.", "Connect a microphone."};
    struct Case {
        const char* name;
        bool listening;
        std::optional<LiveStartProblem> problem;
        bool modelInstalled;
        std::optional<pages::LiveStartNotice> notice;
        std::string trayLine;
    };
    const std::vector<Case> cases{
        {"no problem", false, std::nullopt, false, std::nullopt, "Live listening is off"},
        {"listening", true, model, false, std::nullopt, "Listening"},
        {"model missing", false, model, false,
         pages::LiveStartNotice{Kind::modelMissing,
                                "Install a speech model before starting live listening. Open Models in the "
                                "Talvero Vurer window to install one.",
                                "Models", AppSection::models},
         "Not started: install a speech model"},
        {"model installed since", false, model, true, std::nullopt, "Live listening is off"},
        {"no sound server", false, microphone, true,
         pages::LiveStartNotice{Kind::microphoneNeeded, "No sound server is running, then try again.", "Settings",
                                AppSection::settings},
         "Not started: the microphone cannot be used"},
        {"no sound server, no model either", false, microphone, false,
         pages::LiveStartNotice{Kind::microphoneNeeded, "No sound server is running, then try again.", "Settings",
                                AppSection::settings},
         "Not started: the microphone cannot be used"},
        {"capture failed", false, capture, true,
         pages::LiveStartNotice{Kind::captureFailed, "No microphone is available. Connect a microphone.", "Settings",
                                AppSection::settings},
         "Not started: the microphone did not start"},
        {"capture failed, listening now", true, capture, true, std::nullopt, "Listening"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notice = pages::liveStartNotice(c.listening, c.problem, c.modelInstalled);
        EXPECT_EQ(notice, c.notice);
        EXPECT_EQ(pages::liveStatusLine(c.listening, "Listening", notice), c.trayLine);
    }
}

class SelectedModelTest : public shelltest::ShellTest {};

TEST_F(SelectedModelTest, TheSelectedModelOrTheDefaultOneDecides) {
    models().installedIDs.set({"parakeet-v3"});
    settings_.defaultModelID.set("parakeet-v3");
    EXPECT_TRUE(pages::selectedModelInstalled(settings_, models()));
    settings_.defaultModelID.set("parakeet-v2");
    EXPECT_FALSE(pages::selectedModelInstalled(settings_, models()));
    models().installedIDs.set({"parakeet-v2"});
    EXPECT_TRUE(pages::selectedModelInstalled(settings_, models()));
    // A name no model has: the default model is the one live listening takes.
    settings_.defaultModelID.set("no-such-model");
    models().installedIDs.set({talvero::ModelDescriptor::defaultModel().id});
    EXPECT_TRUE(pages::selectedModelInstalled(settings_, models()));
    models().installedIDs.set({});
    EXPECT_FALSE(pages::selectedModelInstalled(settings_, models()));
}

}  // namespace live_start_notice_tests
