// What Home and the tray say after a start of live listening that did not
// happen: over every kind of problem, listening or not, a missing model
// installed since, and a missing microphone as it stands now.
#include "talvero/pages/LiveStartNotice.h"

#include "talvero/ModelDescriptor.h"

#include "ShellFixture.h"

namespace live_start_notice_tests {

namespace pages = talvero::pages;
using talvero::AppSection;
using talvero::LiveStartProblem;
using Kind = LiveStartProblem::Kind;
using Mic = talvero::PermissionsCenter::MicrophoneState;

TEST(LiveStartNoticeTest, EachProblemLeadsToThePageThatHelpsWhileItHolds) {
    const LiveStartProblem model{Kind::modelMissing, "Install a speech model before starting live listening.",
                                 "Open Models in the Talvero Vurer window to install one."};
    const LiveStartProblem capture{Kind::captureFailed, "No microphone is available.", "Connect a microphone."};
    // One row of the table: the first three values after the name go in, and the last two are what
    // must come out. An empty `notice` means that nothing is shown.
    struct Case {
        const char* name;
        bool listening;
        std::optional<LiveStartProblem> problem;
        bool modelInstalled;
        std::optional<pages::LiveStartNotice> notice;
        std::string trayLine;
    };
    // Listening wins over a problem still remembered, so those rows expect no notice. A missing
    // model stops counting once one is installed, while a failed capture keeps its notice although
    // the model is there. The notice text is the problem's two sentences joined by a space.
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
        {"capture failed", false, capture, true,
         pages::LiveStartNotice{Kind::captureFailed, "No microphone is available. Connect a microphone.", "Settings",
                                AppSection::settings},
         "Not started: the microphone did not start"},
        {"capture failed, listening now", true, capture, true, std::nullopt, "Listening"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The microphone state and the last argument stay the same for each row, so a difference
        // between rows comes from listening, the problem or the model.
        const auto notice = pages::liveStartNotice(c.listening, c.problem, c.modelInstalled, Mic::granted, true);
        EXPECT_EQ(notice, c.notice);
        // The status line gets the notice just computed, not the expected one, so the two
        // functions are checked as the chain they form.
        EXPECT_EQ(pages::liveStatusLine(c.listening, "Listening", notice), c.trayLine);
    }
}

// A start refused for the microphone: the notice says what is wrong now
// (the server may have come, but no microphone), and goes once it works.
TEST(LiveStartNoticeTest, AMissingMicrophoneIsToldAsItIsNowUntilItWorks) {
    // The bracketed part marks this as the text from the moment of the start: the notice for a
    // state read later must not carry it.
    const LiveStartProblem atStart{Kind::microphoneNeeded, "No sound server is running (Connection refused).", ""};
    const struct {
        Mic now;
        bool listening;
        const char* says;  // empty: no notice
        const char* trayLine;
    } cases[] = {
        {Mic::notDetermined, false, "No sound server is running.", "Not started: the microphone cannot be used"},
        {Mic::noInput, false, "No microphone is connected.", "Not started: the microphone cannot be used"},
        {Mic::denied, false, "The sound server refused", "Not started: the microphone cannot be used"},
        {Mic::granted, false, "", "Live listening is off"},
        {Mic::noInput, true, "", "Listening"},
    };
    for (const auto& c : cases) {
        // Whether a model is installed must make no difference to a microphone problem, so each of
        // the five rows runs twice.
        for (const bool modelInstalled : {true, false}) {
            SCOPED_TRACE(std::string(c.says) + (modelInstalled ? ", with a model" : ", no model"));
            const auto notice = pages::liveStartNotice(c.listening, atStart, modelInstalled, c.now, false);
            EXPECT_EQ(pages::liveStatusLine(c.listening, "Listening", notice), c.trayLine);
            // The empty text has to be handled first: every string starts with an empty one, so
            // the prefix check below would prove nothing.
            if (std::string(c.says).empty()) {
                EXPECT_FALSE(notice.has_value());
                continue;
            }
            // An assertion that ends the test, since the lines below dereference the optional.
            ASSERT_TRUE(notice.has_value());
            // Searching backwards from position 0 can match only at the start, so 0 means that the
            // notice begins with these words.
            EXPECT_EQ(notice->text.rfind(c.says, 0), 0u) << notice->text;
            EXPECT_EQ(notice->text.find("Connection refused"), std::string::npos) << "what it was at the start";
            EXPECT_EQ(notice->actionLabel, "Settings");
            EXPECT_EQ(notice->destination, AppSection::settings);
        }
    }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SelectedModelTest : public shelltest::ShellTest {};

TEST_F(SelectedModelTest, TheSelectedModelOrTheDefaultOneDecides) {
    models().installedIDs.set({"parakeet-v3"});
    settings_.defaultModelID.set("parakeet-v3");
    EXPECT_TRUE(pages::selectedModelInstalled(settings_, models()));
    // Only parakeet-v3 is installed here, so having some model is not enough: it must be the
    // selected one.
    settings_.defaultModelID.set("parakeet-v2");
    EXPECT_FALSE(pages::selectedModelInstalled(settings_, models()));
    models().installedIDs.set({"parakeet-v2"});
    EXPECT_TRUE(pages::selectedModelInstalled(settings_, models()));
    // A name no model has: the default model is the one live listening takes.
    settings_.defaultModelID.set("no-such-model");
    // The setting still holds the unknown name, so the true result can come only from the fallback
    // to the default model.
    models().installedIDs.set({talvero::ModelDescriptor::defaultModel().id});
    EXPECT_TRUE(pages::selectedModelInstalled(settings_, models()));
    // The fallback has to be installed as well: with an empty set the unknown name gives false.
    models().installedIDs.set({});
    EXPECT_FALSE(pages::selectedModelInstalled(settings_, models()));
}

}  // namespace live_start_notice_tests
