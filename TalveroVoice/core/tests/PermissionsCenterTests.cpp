#include "talvero/PermissionsCenter.h"

#include "platform/audio/AudioCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using platform::audio::CaptureAccess;
using talvero::PermissionsCenter;
using Microphone = PermissionsCenter::MicrophoneState;

struct Desktop {
    CaptureAccess access = CaptureAccess::granted;
    int accessAsked = 0;
    bool trusted = true;
    int calendar = PermissionsCenter::calendarFullAccess;
    std::vector<std::string> opened;

    PermissionsCenter::Services services() {
        return {[this] {
                    ++accessAsked;
                    return access;
                },
                [this] { return trusted; }, [this] { return calendar; }, [this] { opened.push_back("sound"); },
                [this] { opened.push_back("calendar files"); }};
    }
};

TEST(PermissionsCenterTest, StartsUndecidedWithTheFixedNote) {
    PermissionsCenter center({});
    EXPECT_EQ(center.microphone.get(), Microphone::notDetermined);
    EXPECT_FALSE(center.accessibility.get());
    EXPECT_EQ(center.calendar.get(), PermissionsCenter::calendarNotDetermined);
    EXPECT_EQ(center.localNetworkNote.get(), "Only needed when iPhone pairing ships.");
    center.refreshStatuses();  // nothing to ask: still undecided
    EXPECT_EQ(center.microphone.get(), Microphone::notDetermined);
    EXPECT_FALSE(center.requestMicrophoneAccess());
}

TEST(PermissionsCenterTest, MicrophoneFollowsTheSoundServer) {
    const std::pair<CaptureAccess, Microphone> table[] = {
        {CaptureAccess::granted, Microphone::granted},
        {CaptureAccess::denied, Microphone::denied},
        {CaptureAccess::noServer, Microphone::notDetermined},
    };
    for (const auto& [access, expected] : table) {
        Desktop desktop;
        desktop.access = access;
        PermissionsCenter center(desktop.services());
        center.refreshStatuses();
        EXPECT_EQ(center.microphone.get(), expected);
        EXPECT_EQ(center.requestMicrophoneAccess(), expected == Microphone::granted);
    }
}

TEST(PermissionsCenterTest, ARefusalSaysWhatIsWrongHereWithTheServersReason) {
    struct Case {
        CaptureAccess access;
        std::string reason;
        Microphone state;
        std::string problem;
    };
    const Case table[] = {
        {CaptureAccess::granted, "", Microphone::granted, ""},
        {CaptureAccess::noServer, "Connection refused", Microphone::notDetermined,
         "No sound server is running (Connection refused), so the microphone cannot be used. Start PulseAudio or "
         "PipeWire (for example \"systemctl --user start pipewire-pulse\" or \"pulseaudio --start\"), then try again."},
        {CaptureAccess::denied, "Access denied", Microphone::denied,
         "The sound server refused this application's connection (Access denied), so the microphone cannot be used. "
         "Run the application as the user logged in to the desktop, whose sound server it is, then try again."},
        {CaptureAccess::denied, "", Microphone::denied,
         "The sound server refused this application's connection, so the microphone cannot be used. Run the "
         "application as the user logged in to the desktop, whose sound server it is, then try again."},
    };
    for (const auto& row : table) {
        Desktop desktop;
        PermissionsCenter::Services services = desktop.services();
        services.microphoneAccess = [&row] { return PermissionsCenter::CaptureAnswer(row.access, row.reason); };
        const PermissionsCenter center(std::move(services));
        const auto answer = center.readMicrophoneAnswer();
        EXPECT_EQ(answer.state, row.state);
        EXPECT_EQ(answer.problem, row.problem);
        EXPECT_EQ(answer.problem.find("Settings"), std::string::npos);
    }
}

TEST(PermissionsCenterTest, ARequestAsksAgainAndSeesAccessGrantedMeanwhile) {
    Desktop desktop;
    desktop.access = CaptureAccess::noServer;
    PermissionsCenter center(desktop.services());
    center.refreshStatuses();
    desktop.access = CaptureAccess::granted;  // the server came up
    EXPECT_TRUE(center.requestMicrophoneAccess());
    EXPECT_EQ(center.microphone.get(), Microphone::granted);
    EXPECT_EQ(desktop.accessAsked, 2);
}

TEST(PermissionsCenterTest, ARefreshThatChangesNothingNotifiesNoOne) {
    Desktop desktop;
    PermissionsCenter center(desktop.services());
    center.refreshStatuses();
    int notices = 0;
    auto a = center.microphone.observe([&](const Microphone&) { ++notices; });
    auto b = center.accessibility.observe([&](const bool&) { ++notices; });
    auto c = center.calendar.observe([&](const int&) { ++notices; });
    center.refreshStatuses();
    EXPECT_EQ(notices, 0);
    desktop.trusted = false;
    desktop.calendar = PermissionsCenter::calendarDenied;
    center.refreshStatuses();
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(center.accessibility.get());
    EXPECT_EQ(center.calendar.get(), PermissionsCenter::calendarDenied);
}

TEST(PermissionsCenterTest, OnlyTheTwoSettingsAddressesOpenAnything) {
    Desktop desktop;
    PermissionsCenter center(desktop.services());
    center.openSettingsURL("");
    center.openSettingsURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Camera");
    center.openSettingsURL("file:///bin/sh");
    center.openSettingsURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone; rm -rf ~");
    EXPECT_TRUE(desktop.opened.empty());
    center.openSettingsURL(PermissionsCenter::microphoneSettingsAddress);
    center.openSettingsURL(PermissionsCenter::calendarSettingsAddress);
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{"sound", "calendar files"}));
}

}  // namespace

// The sound server asked on a worker: the jobs wait here until the test
// runs them, their answers wait for the main thread's turn.
struct WorkerDesktop {
    std::vector<CaptureAccess> answers;  // one per question, in turn
    std::vector<std::function<void()>> jobs;
    std::vector<std::function<void()>> posts;
    std::shared_ptr<talvero::ManualTimerScheduler> timers = std::make_shared<talvero::ManualTimerScheduler>();
    int asked = 0;

    PermissionsCenter::Services services() {
        PermissionsCenter::Services services;
        services.microphoneAccess = [this] {
            const CaptureAccess access = answers.at(static_cast<std::size_t>(asked));
            ++asked;
            return PermissionsCenter::CaptureAnswer(access);
        };
        services.runInBackground = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        services.postToMain = [this](std::function<void()> post) { posts.push_back(std::move(post)); };
        services.timers = timers;
        return services;
    }
    // The oldest question answered, and its answer brought to the main thread.
    void answerOne() {
        ASSERT_FALSE(jobs.empty());
        auto job = std::move(jobs.front());
        jobs.erase(jobs.begin());
        job();
        for (auto pending = std::exchange(posts, {}); auto& post : pending) post();
    }
};

TEST(PermissionsCenterTest, AServerThatDoesNotAnswerNeverHoldsTheCallerAndIsAskedUntilItDoes) {
    WorkerDesktop desktop;
    desktop.answers = {CaptureAccess::granted, CaptureAccess::noServer, CaptureAccess::noServer, CaptureAccess::noInput};
    PermissionsCenter center(desktop.services());
    ASSERT_TRUE(center.asksInBackground());
    center.refreshStatuses();
    EXPECT_EQ(desktop.asked, 0) << "asked in place";
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::granted);

    // It goes quiet: what was known stays until the wait is over.
    center.refreshStatuses();
    center.refreshStatuses();  // a second click adds no second question
    EXPECT_EQ(desktop.jobs.size(), 1u);
    desktop.timers->advance(PermissionsCenter::answerWait - std::chrono::milliseconds(1));
    EXPECT_EQ(center.microphone.get(), Microphone::granted);
    desktop.timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(center.microphone.get(), Microphone::notAnswering);
    EXPECT_FALSE(center.requestMicrophoneAccess());

    // The client gives up on it ("no server"): asked again by itself, until it answers.
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::notDetermined);
    EXPECT_TRUE(desktop.jobs.empty()) << "the click made while it was quiet waits for the next round";
    desktop.timers->advance(PermissionsCenter::askAgainEvery);
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::notDetermined);
    desktop.timers->advance(PermissionsCenter::askAgainEvery);
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::noInput);
    desktop.timers->advance(PermissionsCenter::askAgainEvery * 4);
    EXPECT_TRUE(desktop.jobs.empty()) << "an answered server is not asked again";
    EXPECT_EQ(desktop.asked, 4);
}

// The sound server's own bounded wait says "not answering": the places say
// so at once (no wait of the center's runs out), with the way out, and it is
// asked until it answers; a read in place says the same.
TEST(PermissionsCenterTest, AServerToldAsNotAnsweringStaysSoAndIsAskedUntilItAnswers) {
    WorkerDesktop desktop;
    desktop.answers = {CaptureAccess::notAnswering, CaptureAccess::notAnswering, CaptureAccess::granted,
                       CaptureAccess::notAnswering};
    PermissionsCenter center(desktop.services());
    center.refreshMicrophone();
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::notAnswering);
    EXPECT_TRUE(desktop.jobs.empty());
    desktop.timers->advance(PermissionsCenter::askAgainEvery);
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::notAnswering);
    desktop.timers->advance(PermissionsCenter::askAgainEvery);
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::granted);
    desktop.timers->advance(PermissionsCenter::askAgainEvery * 4);
    EXPECT_TRUE(desktop.jobs.empty()) << "an answered server is not asked again";

    const auto answer = center.readMicrophoneAnswer();
    EXPECT_EQ(answer.state, Microphone::notAnswering);
    EXPECT_EQ(answer.problem, PermissionsCenter::notAnsweringProblem());
    EXPECT_NE(answer.problem.find("pulseaudio -k"), std::string::npos);
}

TEST(PermissionsCenterTest, AChangeToldWhileAQuestionIsOutIsAskedAgainOnceItsAnswerComes) {
    WorkerDesktop desktop;
    desktop.answers = {CaptureAccess::noInput, CaptureAccess::granted};
    PermissionsCenter center(desktop.services());
    center.refreshMicrophone();
    center.refreshMicrophone();  // a source was plugged in meanwhile
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::noInput);
    ASSERT_EQ(desktop.jobs.size(), 1u);
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::granted);
    EXPECT_TRUE(desktop.jobs.empty());
}

// A check listens to the source after the server answers: while it listens
// it is not told as a server that does not answer; past that time it is.
TEST(PermissionsCenterTest, ACheckThatListensIsGivenItsListeningTimeBeforeTheServerIsToldNotAnswering) {
    WorkerDesktop desktop;
    desktop.answers = {CaptureAccess::granted};
    PermissionsCenter::Services services = desktop.services();
    services.microphoneHearing = [] { return PermissionsCenter::CaptureAnswer(CaptureAccess::granted); };
    PermissionsCenter center(std::move(services));
    center.refreshMicrophone();
    desktop.answerOne();
    ASSERT_EQ(center.microphone.get(), Microphone::granted);

    center.checkMicrophone();
    desktop.timers->advance(PermissionsCenter::answerWait + platform::audio::hearingTime - std::chrono::milliseconds(1));
    EXPECT_EQ(center.microphone.get(), Microphone::granted) << "told not answering while it listened";
    desktop.timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(center.microphone.get(), Microphone::notAnswering);
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::granted);
}

// Checks made while a check listens take what it hears (one listen, one
// answer for all); a change told meanwhile is read again after it, and a
// check made while a plain read is out listens once that read is in.
TEST(PermissionsCenterTest, ChecksMadeWhileOneListensTakeItsAnswer) {
    WorkerDesktop desktop;
    desktop.answers = {CaptureAccess::granted, CaptureAccess::granted, CaptureAccess::granted};
    int listens = 0;
    PermissionsCenter::Services services = desktop.services();
    services.microphoneHearing = [&] {
        ++listens;
        return PermissionsCenter::CaptureAnswer(CaptureAccess::silent);
    };
    PermissionsCenter center(std::move(services));
    center.checkMicrophone();  // the guide's step opens
    center.checkMicrophone();  // its Check microphone
    EXPECT_FALSE(center.requestMicrophoneAccess());  // Settings' Check again
    ASSERT_EQ(desktop.jobs.size(), 1u);
    desktop.answerOne();
    EXPECT_EQ(listens, 1);
    EXPECT_EQ(center.microphone.get(), Microphone::silent);
    EXPECT_TRUE(desktop.jobs.empty()) << "a check that came while one listened listens again";

    center.checkMicrophone();
    center.refreshMicrophone();  // a source plugged in meanwhile
    center.checkMicrophone();
    desktop.answerOne();
    EXPECT_EQ(listens, 2);
    ASSERT_EQ(desktop.jobs.size(), 1u) << "the change is read again";
    desktop.answerOne();
    EXPECT_EQ(listens, 2) << "the read after a change does not listen";
    EXPECT_EQ(center.microphone.get(), Microphone::silent);

    center.refreshMicrophone();
    center.checkMicrophone();  // comes while a read that does not listen is out
    desktop.answerOne();
    ASSERT_EQ(desktop.jobs.size(), 1u);
    desktop.answerOne();
    EXPECT_EQ(listens, 3);
    EXPECT_TRUE(desktop.jobs.empty());
}

namespace {

// A source the server grants that sends nothing is found only by listening
// (the user's check) or by a recording that got no audio; then every read
// that does not listen keeps saying so, until a check or a recording hears
// it, or the server answers something else.
TEST(PermissionsCenterTest, ASourceFoundSilentStaysSoUntilItIsHeardOrTheServerAnswersOtherwise) {
    struct Step {
        const char* what;
        CaptureAccess served;  // what the server grants
        CaptureAccess heard;   // what a listen finds
        std::function<void(PermissionsCenter&)> act;
        Microphone expected;
    };
    const auto refresh = [](PermissionsCenter& center) { center.refreshMicrophone(); };
    const auto check = [](PermissionsCenter& center) { EXPECT_FALSE(center.requestMicrophoneAccess()); };
    const auto checkFine = [](PermissionsCenter& center) { EXPECT_TRUE(center.requestMicrophoneAccess()); };
    const std::vector<Step> steps{
        {"a read: the server grants", CaptureAccess::granted, CaptureAccess::silent, refresh, Microphone::granted},
        {"the user's check listens", CaptureAccess::granted, CaptureAccess::silent, check, Microphone::silent},
        {"a read cannot tell", CaptureAccess::granted, CaptureAccess::silent, refresh, Microphone::silent},
        {"a recording is heard", CaptureAccess::granted, CaptureAccess::silent,
         [](PermissionsCenter& center) { center.microphoneHeard(true); }, Microphone::granted},
        {"a recording gets no audio", CaptureAccess::granted, CaptureAccess::silent,
         [](PermissionsCenter& center) { center.microphoneHeard(false); }, Microphone::silent},
        {"the server has no input now", CaptureAccess::noInput, CaptureAccess::noInput, refresh, Microphone::noInput},
        {"a recording that got nothing says nothing of a missing input", CaptureAccess::noInput,
         CaptureAccess::noInput, [](PermissionsCenter& center) { center.microphoneHeard(false); }, Microphone::noInput},
        {"one is plugged in", CaptureAccess::granted, CaptureAccess::silent, refresh, Microphone::granted},
        {"it is checked", CaptureAccess::granted, CaptureAccess::silent, check, Microphone::silent},
        {"it sends audio, checked again", CaptureAccess::granted, CaptureAccess::granted, checkFine, Microphone::granted},
    };
    CaptureAccess served = CaptureAccess::granted;
    CaptureAccess heard = CaptureAccess::granted;
    PermissionsCenter::Services services;
    services.microphoneAccess = [&] { return PermissionsCenter::CaptureAnswer(served); };
    services.microphoneHearing = [&] { return PermissionsCenter::CaptureAnswer(heard); };
    PermissionsCenter center(services);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        served = step.served;
        heard = step.heard;
        step.act(center);
        EXPECT_EQ(center.microphone.get(), step.expected);
    }
    PermissionsCenter::Services silentServer;
    silentServer.microphoneAccess = [] { return PermissionsCenter::CaptureAnswer(CaptureAccess::silent); };
    const auto problem = PermissionsCenter(silentServer).readMicrophoneAnswer();
    EXPECT_EQ(problem.state, Microphone::silent);
    EXPECT_EQ(problem.problem.rfind("No sound is coming from the microphone", 0), 0u) << problem.problem;
    EXPECT_NE(problem.problem.find("not muted"), std::string::npos) << problem.problem;
}

// A recording's result comes at its end, after reads that may have found a
// start would now take another source: it tells of its own source only.
TEST(PermissionsCenterTest, ARecordingsResultTellsOfItsSourceOnlyWhileAStartWouldStillTakeIt) {
    struct Case {
        const char* what;
        std::string defaultAtEnd;  // the source a read finds as the recording ends
        bool checkedMeanwhile;     // a check listened to it then and heard nothing
        std::string recordedFrom;  // as the start's read found it; empty: cannot be told
        bool heard;
        Microphone expected;
    };
    const std::vector<Case> cases{
        {"nothing from the source a start still takes", "desk", false, "desk", false, Microphone::silent},
        {"nothing from a source the default moved away from", "headset", false, "desk", false, Microphone::granted},
        {"nothing from a source that cannot be told", "headset", false, "", false, Microphone::silent},
        {"sound from the source a start still takes", "desk", true, "desk", true, Microphone::granted},
        {"sound from a source while the new default is silent", "headset", true, "desk", true, Microphone::silent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string source = "desk";
        PermissionsCenter::Services services;
        services.microphoneAccess = [&] { return PermissionsCenter::CaptureAnswer(CaptureAccess::granted, "", source); };
        services.microphoneHearing = [&] { return PermissionsCenter::CaptureAnswer(CaptureAccess::silent, "", source); };
        PermissionsCenter center(services);
        center.readAnswered(center.readMicrophoneAnswer());  // the start's read
        ASSERT_EQ(center.microphone.get(), Microphone::granted);
        source = c.defaultAtEnd;
        if (c.checkedMeanwhile) {
            center.checkMicrophone();
            ASSERT_EQ(center.microphone.get(), Microphone::silent);
        } else {
            center.refreshMicrophone();  // the source watch's read
            ASSERT_EQ(center.microphone.get(), Microphone::granted);
        }
        center.microphoneHeard(c.heard, c.recordedFrom);
        EXPECT_EQ(center.microphone.get(), c.expected);
    }
}

}  // namespace

// A silent verdict is the source's it was heard on: a read that finds a
// recording would take another one tells what it finds; and the silent
// source is listened to again, every so often, only while the verdict
// holds, so sound that comes back is told with nobody checking.
TEST(PermissionsCenterTest, ASilentVerdictIsItsSourcesAndIsListenedToAgainOnlyWhileItHolds) {
    WorkerDesktop desktop;
    CaptureAccess served = CaptureAccess::granted;
    CaptureAccess heard = CaptureAccess::silent;
    std::string source = "desk";
    int listens = 0;
    PermissionsCenter::Services services = desktop.services();
    services.microphoneAccess = [&] { return PermissionsCenter::CaptureAnswer(served, {}, source); };
    services.microphoneHearing = [&] {
        ++listens;
        return PermissionsCenter::CaptureAnswer(heard == CaptureAccess::granted ? served : heard, {}, source);
    };
    PermissionsCenter center(std::move(services));
    const auto listenedAgainAfter = [&](std::chrono::milliseconds wait) {
        desktop.timers->advance(wait);
        if (desktop.jobs.empty()) return false;
        desktop.answerOne();
        return true;
    };

    center.checkMicrophone();
    desktop.answerOne();
    ASSERT_EQ(center.microphone.get(), Microphone::silent);
    center.refreshMicrophone();  // a read of the same source cannot tell
    desktop.answerOne();
    EXPECT_EQ(center.microphone.get(), Microphone::silent);
    const auto every = PermissionsCenter::listenAgainToSilenceEvery;
    EXPECT_FALSE(listenedAgainAfter(every - std::chrono::milliseconds(1)));
    EXPECT_TRUE(listenedAgainAfter(std::chrono::milliseconds(1)));
    EXPECT_EQ(listens, 2);
    EXPECT_EQ(center.microphone.get(), Microphone::silent);
    // Its feed sends sound again: the next listen hears it, and no listen follows.
    heard = CaptureAccess::granted;
    EXPECT_TRUE(listenedAgainAfter(every));
    EXPECT_EQ(center.microphone.get(), Microphone::granted);
    EXPECT_FALSE(listenedAgainAfter(every * 4)) << "listened to a microphone that works";
    EXPECT_EQ(listens, 3);

    struct Change {
        const char* what;
        std::function<void()> make;
        Microphone expected;
    };
    const std::vector<Change> changes{
        {"another source made the default", [&] { source = "headset"; }, Microphone::granted},
        {"the silent source removed, another taken", [&] { source = "usb"; }, Microphone::granted},
        {"every source removed", [&] { served = CaptureAccess::noInput; source.clear(); }, Microphone::noInput},
        {"the same source, read again", [] {}, Microphone::silent},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        served = CaptureAccess::granted;
        source = "desk";
        // A recording from the source the start's read found gets no audio.
        center.readAnswered(center.readMicrophoneAnswer());
        ASSERT_EQ(center.microphone.get(), Microphone::granted);
        center.microphoneHeard(false);
        ASSERT_EQ(center.microphone.get(), Microphone::silent);
        change.make();
        center.refreshMicrophone();  // the source watch's read
        desktop.answerOne();
        EXPECT_EQ(center.microphone.get(), change.expected);
        // Back to a working microphone for the next change.
        served = CaptureAccess::granted;
        heard = CaptureAccess::granted;
        source = "desk";
        while (!desktop.jobs.empty() || center.microphone.get() == Microphone::silent) {
            ASSERT_TRUE(listenedAgainAfter(every) || center.microphone.get() != Microphone::silent);
        }
        center.refreshMicrophone();
        desktop.answerOne();
        ASSERT_EQ(center.microphone.get(), Microphone::granted);
        desktop.timers->advance(every * 2);
        desktop.jobs.clear();
    }
}
