// The microphone's state as a user meets it while the computer's sound
// changes under the running application (X11 with openbox, a private sound
// server: PulseAudio, and PipeWire's pulse server): no server at the start,
// then one; the server stopped and started again; a server with no input
// (only the null output's monitor), then a microphone plugged in; the
// default source changed (to another microphone, or to the monitor), at
// times asked at once (the guide's microphone step, which listens, opened
// the moment the server tells of it: a source just come or woken may send
// zeros at first, up to some 2.5 s, and is still heard); a
// microphone pulled out while idle or while recording; the server stuck (its
// processes stopped: once the window knows, no look at any place finds Ready;
// a press cancelled while it waits, made before or after any place was told,
// leaves Ready nowhere), then going on; the server stopped while recording, or while live listening (which then waits for a microphone and listens again
// once one works); the microphones muted (only zeros come: once a check
// listens every place says no sound comes, and once they send sound again
// every place says so by itself, with nobody checking), or, where both are
// plugged in, only the default one, which the check finds silent, and then
// the other made the default (every place says it works, at once, as a
// recording from it would find); on PipeWire, the server run without its
// session manager (it answers and lists its microphones, but links no
// recording to any: every place says so with the way out, also when the
// application starts so), then the server restarted with its session manager, the way out the places give (every place
// says it works, by itself or at Check again). The steps come in
// seeded random orders, each kind at least once; each dictation is made
// with Right Ctrl held down or with Home's record button, at random.
//
// After each step every place that tells the microphone's state says what a
// recording would find: Home's hero, Settings' Privacy row and Quick start's
// microphone step, and the guide's microphone row; the place that is open
// during the change follows it by itself (or at the user's Check again),
// the others when they are shown. The tray, as a panel's StatusNotifierItem
// host in a process of its own reads it over the bus (the menu's greyed
// microphone line and the icon's tooltip), follows each change as the open
// place does. Never "Ready", "READY" or "can hear you" without an input. Where an input exists a dictation records from it (the
// default one when it is an input, as the server's record of its stream
// says; only that one hears the speech) and its text shows on Home; without
// one the press says why and Home names the cause, not "Press Right Ctrl
// anywhere"; Quick start's Test then says why it could not record, and a
// recording whose microphone is pulled out says so on Home. Some orders run without the speech model: Home then says a
// model is needed, after any recording, and the other places still tell
// the microphone.
//
// TV_MICROPHONE_SEED sets the first seed, TV_MICROPHONE_ORDERS how many
// orders each server runs (default 1); a failure names its seed and steps.
// TV_MICROPHONE_STUCK=0 leaves out the server that hangs and then resumes
// (drawn by default: it costs each order some 30 s of asking a silent server).
#include "AccessibleView.h"
#include "Microphone.h"
#include "RunningApplication.h"
#include "TrayHost.h"
#include "UserHome.h"
#include "Waiting.h"
#include "X11Desktop.h"
#include "X11Windows.h"

#include "SeededOrders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace microphone_state_on_x11 {

using apptest::kStepDeadline;
using apptest::ShownItem;
using apptest::waitUntil;
using tvtest::SoundServerProgram;
using namespace std::chrono_literals;

// The microphones a user has; the server's null output "out" has a monitor, which is no input.
const std::vector<std::string> kMicrophones{"desk", "headset"};
const std::string kMonitor = "out.monitor";
// What the user says, one after another (each differs from the one before).
const std::vector<std::string> kSayings{"Hello World", "Tea for two", "Meet me at 5, ok?", "Yes; no: maybe!"};

enum class Answer { ready, noInput, noServer, notAnswering, silent, notLinked };

// The computer's sound as the test made it.
struct World {
    bool running = false;
    bool model = true;  // the speech model is installed
    bool live = false;  // the user started live listening (it listens whenever a microphone works)
    bool stuck = false;  // the server's processes are stopped: it takes connections, answers none
    // The microphones were muted (only zeros come) and a check listened since:
    // silent until a check hears them again.
    bool foundSilent = false;
    // PipeWire's session manager runs (else nothing links a recording, nor can a default be set).
    bool sessionManager = true;
    std::vector<std::string> plugged;

    Answer answer() const {
        if (!running) return Answer::noServer;
        if (stuck) return Answer::notAnswering;
        if (plugged.empty()) return Answer::noInput;
        if (!sessionManager) return Answer::notLinked;
        return foundSilent ? Answer::silent : Answer::ready;
    }
    bool isPlugged(const std::string& name) const {
        return std::find(plugged.begin(), plugged.end(), name) != plugged.end();
    }
};

enum class Place { home, privacy, quickStart, guide };
const Place kPlaces[] = {Place::home, Place::privacy, Place::quickStart, Place::guide};

std::string placeName(Place place) {
    switch (place) {
        case Place::home: return "Home";
        case Place::privacy: return "Settings \u203A Privacy";
        case Place::quickStart: return "Settings \u203A Quick start";
        case Place::guide: return "the guide";
    }
    return "?";
}

struct Step {
    enum class Kind { start, stop, plugIn, unplug, unplugWhileRecording, defaultToInput, defaultToMonitor, stopWhileListening, stopWhileRecording, stuck, muted, withoutSessionManager, sessionManagerComes } kind;
    std::string name;
    Place open = Place::home;  // what the user looks at while it happens
    bool checkAgain = false;   // and presses Check again there, where it is offered
    // The guide's microphone step, which listens as it opens, asked for the
    // moment the server tells of the microphone plugged in or made default:
    // a source that has just come, or woken, may send zeros at first, for
    // as long as this (its device starting; up to some two listens).
    bool askAtOnce = false;
    std::chrono::milliseconds zerosFirst{0};
    // muted: only the default microphone, then the other made the default
    // (both plugged in), rather than every one muted, then on again.
    bool otherMadeDefault = false;
};

std::string describe(const Step& step) {
    std::string what;
    switch (step.kind) {
        case Step::Kind::start: what = "start the server"; break;
        case Step::Kind::stop: what = "stop the server"; break;
        case Step::Kind::plugIn: what = "plug in " + step.name; break;
        case Step::Kind::unplug: what = "pull out " + step.name; break;
        case Step::Kind::unplugWhileRecording: what = "pull out the microphone being recorded from"; break;
        case Step::Kind::stopWhileListening: what = "start live listening on Home, then stop the server"; break;
        case Step::Kind::stopWhileRecording: what = "stop the server while recording"; break;
        case Step::Kind::defaultToInput: what = "make " + step.name + " the default"; break;
        case Step::Kind::defaultToMonitor: what = "make the output's monitor the default"; break;
        case Step::Kind::stuck: what = "the server hangs, then resumes"; break;
        case Step::Kind::withoutSessionManager: what = "start the server again without its session manager"; break;
        case Step::Kind::sessionManagerComes: what = "restart the server with its session manager"; break;
        case Step::Kind::muted:
            what = step.otherMadeDefault
                       ? "the default microphone goes silent, a check listens, then the other is made the default"
                       : "the microphones go silent, a check listens, then they send sound again";
            break;
    }
    return what + " (" + placeName(step.open) + (step.checkAgain ? ", Check again" : "") +
           (step.askAtOnce ? ", asked at once, zeros for its first " + std::to_string(step.zerosFirst.count()) + " ms"
                           : "") +
           ")";
}

// The steps of one order, each chosen among those the world allows as it
// is then, kinds not seen yet first, until every kind has come at least once.
class Planner {
public:
    // The moments of asking come from a generator of their own, so a seed
    // draws the same steps as before they were drawn.
    // `pipewire`: the server has a session manager to go without (two kinds more).
    Planner(std::mt19937& random, unsigned long seed, bool pipewire)
        : random_(random), moments_(static_cast<std::mt19937::result_type>(seed)), pipewire_(pipewire) {}

    std::optional<Step> next(const World& world) {
        // Live listening needs the model: orders without it have one kind fewer.
        static const bool stuckDrawn = [] {
            const char* drawn = std::getenv("TV_MICROPHONE_STUCK");
            return !drawn || std::string(drawn) != "0";
        }();
        const std::size_t kinds = (world.model ? 11 : 10) - (stuckDrawn ? 0 : 1) + (pipewire_ ? 2 : 0);
        if ((seen_.size() == kinds && taken_ >= 8) || taken_ >= 24) return std::nullopt;
        std::vector<Step> choices{{world.running ? Step::Kind::stop : Step::Kind::start, {}}};
        if (world.running && stuckDrawn && world.sessionManager) choices.push_back({Step::Kind::stuck, {}});
        for (const auto& name : kMicrophones) {
            choices.push_back({world.isPlugged(name) ? Step::Kind::unplug : Step::Kind::plugIn, name});
            if (world.running && world.sessionManager && world.isPlugged(name)) {
                choices.push_back({Step::Kind::defaultToInput, name});
            }
        }
        if (pipewire_ && world.sessionManager) choices.push_back({Step::Kind::withoutSessionManager, {}});
        if (pipewire_ && !world.sessionManager && world.running) choices.push_back({Step::Kind::sessionManagerComes, {}});
        if (world.answer() == Answer::ready) {
            choices.push_back({Step::Kind::unplugWhileRecording, {}});
            choices.push_back({Step::Kind::stopWhileRecording, {}});
            if (world.model && !world.live) choices.push_back({Step::Kind::stopWhileListening, {}});
            choices.push_back({Step::Kind::defaultToMonitor, {}});
            // Live listening would record the silence: a check is what finds it.
            if (!world.live) choices.push_back({Step::Kind::muted, {}});
        }
        std::vector<Step> unseen;
        for (const auto& choice : choices) {
            if (!seen_.count(choice.kind)) unseen.push_back(choice);
        }
        const auto& from = unseen.empty() || random_() % 3 == 0 ? choices : unseen;
        Step step = from[random_() % from.size()];
        step.open = kPlaces[random_() % std::size(kPlaces)];
        step.checkAgain = random_() % 2 == 0;
        if ((step.kind == Step::Kind::plugIn || step.kind == Step::Kind::defaultToInput) && world.running &&
            !world.stuck && moments_() % 2 == 0) {
            step.askAtOnce = true;
            step.open = Place::guide;
            step.zerosFirst = std::chrono::milliseconds(moments_() % 2500);
        }
        if (step.kind == Step::Kind::muted && world.plugged.size() == kMicrophones.size()) {
            step.otherMadeDefault = moments_() % 2 == 0;
        }
        seen_.insert(step.kind);
        ++taken_;
        return step;
    }

private:
    std::mt19937& random_;
    std::mt19937 moments_;
    bool pipewire_;
    std::set<Step::Kind> seen_;
    int taken_ = 0;
};

bool has(const std::vector<ShownItem>& shown, const std::string& name) {
    return std::any_of(shown.begin(), shown.end(), [&](const ShownItem& item) { return item.name == name; });
}
bool hasButton(const std::vector<ShownItem>& shown, const std::string& name) {
    return std::any_of(shown.begin(), shown.end(),
                       [&](const ShownItem& item) { return item.role == "push button" && item.name == name; });
}
bool startsWith(const std::vector<ShownItem>& shown, const std::string& prefix) {
    return std::any_of(shown.begin(), shown.end(), [&](const ShownItem& item) { return item.name.rfind(prefix, 0) == 0; });
}
bool contains(const std::vector<ShownItem>& shown, const std::string& part) {
    return std::any_of(shown.begin(), shown.end(),
                       [&](const ShownItem& item) { return item.name.find(part) != std::string::npos; });
}

// What a row says as its status, first or after a check ("Checked at 2:02:31 PM: no microphone is connected.").
bool saysStatus(const std::vector<ShownItem>& shown, Answer answer) {
    if (answer == Answer::notAnswering) {
        return startsWith(shown, "The sound server is not answering.") ||
               contains(shown, ": the sound server is not answering.");
    }
    if (answer == Answer::noInput) {
        return startsWith(shown, "No microphone is connected.") || contains(shown, ": no microphone is connected.");
    }
    if (answer == Answer::silent) {
        return startsWith(shown, "No sound is coming from the microphone.") ||
               contains(shown, ": no sound is coming from the microphone.");
    }
    if (answer == Answer::notLinked) {
        return startsWith(shown, "The sound server connects no recording to the microphone.") ||
               contains(shown, ": the sound server connects no recording to the microphone.");
    }
    return startsWith(shown, "No sound server is running.") || contains(shown, ": no sound server is running.");
}

// What `place` must say in `world`, over what shows now.
bool placeSays(Place place, const World& world, const std::vector<ShownItem>& shown) {
    const Answer answer = world.answer();
    const bool ready = answer == Answer::ready;
    // Never a promise without an input.
    if (!ready && (has(shown, "Ready") || has(shown, "READY") || contains(shown, "can hear you"))) return false;
    switch (place) {
        case Place::home:
            // Without a model Home says so first, and offers no key press, whatever a recording ended with.
            if (!world.model) {
                return has(shown, "Model needed") && startsWith(shown, "Dictation needs a speech model") &&
                       !has(shown, "Ready") && !has(shown, "Press Right Ctrl anywhere") &&
                       !has(shown, "Something needs attention");
            }
            // Live listening the user started listens where a microphone works, and waits for one elsewhere.
            if (world.live && !hasButton(shown, ready ? "Stop" : "Start")) return false;
            if (ready) return has(shown, "Ready") && has(shown, "Press Right Ctrl anywhere");
            if (has(shown, "Press Right Ctrl anywhere") || has(shown, "Something needs attention")) return false;
            if (answer == Answer::notAnswering) {
                return has(shown, "Sound server not answering") && startsWith(shown, "Restart the sound server");
            }
            if (answer == Answer::silent) {
                return has(shown, "No sound from the microphone") &&
                       startsWith(shown, "Check that the microphone is plugged in and not muted");
            }
            if (answer == Answer::notLinked) {
                return has(shown, "Sound server connects no recording") &&
                       startsWith(shown, "Restart the sound server and its session manager") &&
                       !has(shown, "No sound from the microphone");
            }
            // Nor the cause of an earlier refusal that no longer holds (its banner).
            return answer == Answer::noInput
                       ? has(shown, "No microphone") && startsWith(shown, "Plug in a microphone") &&
                             !startsWith(shown, "No sound server is running")
                       : has(shown, "No sound server") && startsWith(shown, "Start PipeWire or PulseAudio") &&
                             !startsWith(shown, "No microphone is connected");
        case Place::privacy:
            if (ready) {
                return has(shown, "Permissions") && !hasButton(shown, "Check again") &&
                       !saysStatus(shown, Answer::noInput) && !saysStatus(shown, Answer::noServer);
            }
            return hasButton(shown, "Check again") && saysStatus(shown, answer);
        case Place::quickStart:
            if (ready) return has(shown, "Pick the mic you actually speak into.");
            return startsWith(shown, answer == Answer::noInput        ? "No microphone is connected."
                                     : answer == Answer::notAnswering ? "The sound server is not answering."
                                     : answer == Answer::silent       ? "No sound is coming from the microphone."
                                     : answer == Answer::notLinked
                                         ? "The sound server connects no recording to the microphone."
                                         : "No sound server is running.");
        case Place::guide:
            if (ready) {
                return has(shown, "Talvero Vurer can hear you.") && has(shown, "READY") && hasButton(shown, "Continue");
            }
            return has(shown, "NEEDED") && hasButton(shown, "Check microphone") && saysStatus(shown, answer);
    }
    return false;
}

// What the tray says: the icon's tooltip with the cause and the way out where
// the microphone cannot be used, and, where the item exports its menu, that
// menu's greyed microphone line (the application's own item opens its own
// menu, whose line the shell's unit tests read).
bool traySays(const apptest::TrayHost& tray, const World& world) {
    const auto tip = tray.toolTip();
    if (!tip) return false;
    const auto menu = tray.menu().value_or(std::vector<apptest::TrayHost::MenuItem>{});
    const Answer answer = world.answer();
    const std::string line = answer == Answer::ready          ? "Talvero Vurer can hear you."
                             : answer == Answer::noInput      ? "No microphone is connected."
                             : answer == Answer::notAnswering ? "The sound server is not answering."
                             : answer == Answer::silent       ? "No sound is coming from the microphone."
                             : answer == Answer::notLinked    ? "The sound server connects no recording to the microphone."
                                                              : "No sound server is running.";
    bool shown = !tray.menu();
    for (const auto& item : menu) {
        if (answer != Answer::ready && item.label.find("can hear you") != std::string::npos) return false;
        if (item.label == line && !item.enabled) shown = true;
    }
    if (!shown) return false;
    // The item's tooltip title names the application; its text, where it has one, is the whole tip.
    const std::string tipText = tip->text.empty() ? tip->title : tip->text;
    if (answer == Answer::ready) return tip->title == "Talvero Vurer" && tipText == "Talvero Vurer";
    const std::string wayOut = answer == Answer::noInput        ? "Plug in a microphone"
                               : answer == Answer::notAnswering ? "pulseaudio -k"
                               : answer == Answer::silent       ? "not muted"
                               : answer == Answer::notLinked    ? "its session manager"
                                                                : "Start PipeWire or PulseAudio";
    return tipText.rfind("Talvero Vurer \u2014 " + line, 0) == 0 && tipText.find(wayOut) != std::string::npos;
}

// How a press that cannot record starts to say why.
std::string refusal(Answer answer) {
    switch (answer) {
        case Answer::noInput: return "No microphone is connected:";
        case Answer::notAnswering: return "The sound server is not answering:";
        case Answer::noServer: return "No sound server is running";
        case Answer::notLinked: return "The sound server connects no recording to the microphone:";
        case Answer::silent:
        case Answer::ready: break;
    }
    return "?";
}

std::string answerName(Answer answer) {
    switch (answer) {
        case Answer::ready: return "a microphone";
        case Answer::noInput: return "a server without an input";
        case Answer::noServer: return "no server";
        case Answer::notAnswering: return "a server that does not answer";
        case Answer::silent: return "a microphone found silent";
        case Answer::notLinked: return "a server that links no recording";
    }
    return "?";
}

// How the user starts and ends a dictation.
enum class Control { rightCtrl, recordButton };

// The user in front of the application: the window's pages, Settings'
// sections, the guide, the dictation key and Home's record button.
class User {
public:
    User(apptest::X11Desktop& desktop, apptest::AccessibleView& view, apptest::RunningApplication& app)
        : windows_(desktop.display()), view_(view), app_(app) {}

    std::vector<ShownItem> shown() {
        auto items = view_.shown(app_.pid());
        if (watch) watch(items);
        return items;
    }
    // Sees every look at the window: a watch over the whole course of a step.
    std::function<void(const std::vector<ShownItem>&)> watch;

    ::testing::AssertionResult show(Place place) {
        if (guideOpen_ && place != Place::guide) {
            if (auto closed = closeGuide(); !closed) return closed;
        }
        switch (place) {
            case Place::home: return page("Home", "Start recording");
            case Place::privacy: return section(3, "Permissions");
            case Place::quickStart: return section(0, "Quick start");
            case Place::guide: return openGuide();
        }
        return ::testing::AssertionFailure();
    }

    // Waits until `place`, showing now, says what `answer` needs.
    ::testing::AssertionResult waitForAnswer(Place place, const World& world) {
        return waitUntil([&] { return placeSays(place, world, shown()); }, kStepDeadline,
                         placeName(place) + " to tell " + answerName(world.answer()) + (world.model ? "" : " (no model)"), [&] { return view_.describe(app_.pid()); });
    }

    // Quick start's Test, pressed where no input exists: its page says why it could not record.
    ::testing::AssertionResult testOnQuickStart(Answer answer) {
        if (auto pressed = click("Test"); !pressed) return pressed;
        const std::string says = "The test did not work: " + refusal(answer);
        return waitUntil([&] { return startsWith(shown(), says); }, kStepDeadline, "the test's answer on its page",
                         [&] { return view_.describe(app_.pid()); });
    }

    // The check the place offers (Settings' "Check again", the guide's "Check microphone").
    ::testing::AssertionResult checkAgain(Place place) {
        if (place == Place::privacy) return click("Check again");
        if (place == Place::guide) return click("Check microphone");
        return ::testing::AssertionSuccess();
    }

    // Right Ctrl held down, or a click on Home's record button (Home shown first).
    ::testing::AssertionResult beginDictation(Control control) {
        if (control == Control::rightCtrl) {
            app_.press(apptest::UserKey::rightCtrl());
            return ::testing::AssertionSuccess();
        }
        if (auto home = show(Place::home); !home) return home;
        app_.recordingMayStartNow();
        return click("Start recording");
    }

    // Right Ctrl let go, or a click on the record button, which says "Stop recording" while it records.
    ::testing::AssertionResult endDictation(Control control) {
        if (control == Control::rightCtrl) {
            app_.release(apptest::UserKey::rightCtrl());
            return ::testing::AssertionSuccess();
        }
        return click("Stop recording");
    }

    // After a dictation that ended by itself, or could not start: the key is let go; a click needs nothing more.
    void letGo(Control control) {
        if (control == Control::rightCtrl) app_.release(apptest::UserKey::rightCtrl());
    }

    // A button on the window, clicked once it shows.
    ::testing::AssertionResult press(const std::string& name) { return click(name); }
    // The same, unless `gone` says first that the button will not come.
    ::testing::AssertionResult pressUnless(const std::string& name, const std::function<bool()>& gone) {
        return click(name, gone);
    }

    ::testing::AssertionResult closeGuide() {
        if (!guideOpen_) return ::testing::AssertionSuccess();
        if (auto skipped = click("Skip"); !skipped) return skipped;
        guideOpen_ = false;
        return waitUntil([&] { return !has(shown(), "Let Talvero hear you."); }, kStepDeadline, "the guide to close");
    }

private:
    // The button `name`, clicked once it shows: the window's accessible
    // tree may be a moment away from showing it under load (a user looks
    // again). A click that was made but failed is not made again.
    ::testing::AssertionResult click(const std::string& name, const std::function<bool()>& gone = {}) {
        ::testing::AssertionResult pressed = ::testing::AssertionFailure() << "the button " << name << " went";
        const auto shown = waitUntil(
            [&] {
                if (gone && gone()) return true;
                pressed = view_.press(app_.pid(), name);
                return pressed || std::string(pressed.message()).rfind("no button", 0) != 0;
            },
            kStepDeadline, "the button " + name, [&] { return view_.describe(app_.pid()); });
        return shown ? pressed : shown;
    }

    ::testing::AssertionResult page(const std::string& button, const std::string& shownThere) {
        if (auto pressed = click(button); !pressed) return pressed;
        return waitUntil([&] { return hasButton(shown(), shownThere); }, kStepDeadline, "the " + button + " page",
                         [&] { return view_.describe(app_.pid()); });
    }

    // Settings' section `index` (Essentials, Audio, App, Privacy), chosen
    // with the pointer on the picker's equal segments, until `card` shows; a
    // click lost while the page is still laid out is made again, as a user would.
    ::testing::AssertionResult section(int index, const std::string& card) {
        if (auto pressed = click("Settings"); !pressed) return pressed;
        auto picker = waitUntil([&] { return view_.box(app_.pid(), "Settings sections").has_value(); }, kStepDeadline,
                                "the Settings page", [&] { return view_.describe(app_.pid()); });
        if (!picker) return picker;
        return waitUntil(
            [&] {
                if (has(shown(), card)) return true;
                const auto box = view_.box(app_.pid(), "Settings sections");
                if (!box) return false;
                const double segment = (box->width - 6) / 4.0;
                windows_.clickAt(box->x + 3 + static_cast<int>(segment * (index + 0.5)), box->y + box->height / 2);
                return static_cast<bool>(waitUntil([&] { return has(shown(), card); }, 5s, card));
            },
            kStepDeadline, "the " + card + " card", [&] { return view_.describe(app_.pid()); });
    }

    ::testing::AssertionResult openGuide() {
        if (guideOpen_) return ::testing::AssertionSuccess();
        if (auto welcome = openGuideWelcome(); !welcome) return welcome;
        return getStarted();
    }

public:
    // The guide shown at its first page, whose "Get started" leads to the microphone step.
    ::testing::AssertionResult openGuideWelcome() {
        if (auto closed = closeGuide(); !closed) return closed;
        if (auto app = section(2, "Welcome guide"); !app) return app;
        if (auto pressed = click("Show"); !pressed) return pressed;
        return waitUntil([&] { return hasButton(shown(), "Get started"); }, kStepDeadline, "the guide",
                         [&] { return view_.describe(app_.pid()); });
    }
    // From the guide's first page to its microphone step, which listens as it opens.
    ::testing::AssertionResult getStarted() {
        if (auto pressed = click("Get started"); !pressed) return pressed;
        guideOpen_ = true;
        return waitUntil([&] { return has(shown(), "Let Talvero hear you."); }, kStepDeadline, "the microphone step",
                         [&] { return view_.describe(app_.pid()); });
    }

private:
    apptest::X11Windows windows_;
    apptest::AccessibleView& view_;
    apptest::RunningApplication& app_;
    bool guideOpen_ = false;
};

// The source the application records from now (its stream's), from the server.
std::string recordedSource(const tvtest::SoundServerFixture& server) {
    std::istringstream outputs(server.capture("pactl list short source-outputs"));
    std::string line;
    std::string sourceIndex;
    while (std::getline(outputs, line)) {
        std::istringstream fields(line);
        std::string index;
        fields >> index >> sourceIndex;
    }
    if (sourceIndex.empty()) return {};
    std::istringstream sources(server.capture("pactl list short sources"));
    while (std::getline(sources, line)) {
        std::istringstream fields(line);
        std::string index, name;
        fields >> index >> name;
        if (index == sourceIndex) return name;
    }
    return {};
}

class MicrophoneStateOnX11 : public ::testing::TestWithParam<SoundServerProgram> {};

TEST_P(MicrophoneStateOnX11, EveryPlaceTellsWhatARecordingWouldFindAsTheSoundServerChanges) {
    if (!tvtest::SoundServerFixture::installed(GetParam())) GTEST_SKIP() << "this sound server is not installed";
    const tvtest::SeededOrders orders("TV_MICROPHONE", 1);
    std::vector<double> followSeconds;
    std::vector<double> trayFollowSeconds;
    int hangs = 0;
    int mutes = 0;
    int defaultsChangedAfterSilence = 0;
    std::vector<double> silenceEndSeconds;  // from sound again (or another default) to every place saying so
    std::vector<long> zerosAskedAtOnce;  // ms of zeros the microphone sent first, per step asked at once
    for (unsigned long seed = orders.first; seed < orders.first + orders.count && !HasFailure(); ++seed) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        World world;
        world.running = random() % 2 == 0;
        for (const auto& name : kMicrophones) {
            if (random() % 2 == 0) world.plugged.push_back(name);
        }
        world.model = random() % 4 != 0;
        const bool pipewire = GetParam() == SoundServerProgram::pipewire;
        // Drawn apart, so that a seed's other draws stay as they were.
        std::mt19937 sessions(static_cast<std::mt19937::result_type>(seed * 7919 + 1));
        world.sessionManager = !pipewire || sessions() % 3 != 0;
        Planner planner(random, seed, pipewire);
        std::ostringstream path;
        path << "seed " << seed << " (TV_MICROPHONE_SEED): " << (world.running ? "running" : "no server") << " with "
             << world.plugged.size() << " microphone(s)" << (world.model ? "" : ", no model")
             << (world.sessionManager ? "" : ", no session manager") << " at the start";

        apptest::X11Desktop desktop({.screen = "1280x1024", .windowManager = true});
        ASSERT_TRUE(desktop.ready()) << desktop.problem();
        apptest::AccessibleView view(desktop);
        ASSERT_TRUE(view.ready()) << view.problem();
        apptest::TrayHost tray(desktop);
        ASSERT_TRUE(tray.waitUntilReady());
        apptest::Microphone microphone({GetParam(), world.plugged, world.running, world.sessionManager});
        ASSERT_TRUE(!world.running || microphone.ready()) << path.str() << ": the sound server did not start";
        const apptest::UserHome home({.modelInstalled = world.model});
        apptest::RunningApplication app(desktop, home, microphone, {{"--section", "home"}, view.environment()});
        ASSERT_TRUE(app.waitUntilReady());
        User user(desktop, view, app);
        std::size_t saying = 0;
        const auto waitForTray = [&] {
            return waitUntil([&] { return traySays(tray, world); }, kStepDeadline,
                             "the tray to tell " + answerName(world.answer()), [&] { return tray.describe(); });
        };

        // Every place (but the one just checked) says what a recording would find.
        const auto checkEveryPlace = [&](std::optional<Place> checked) {
            for (const Place place : kPlaces) {
                if (place == checked) continue;
                ASSERT_TRUE(user.show(place));
                ASSERT_TRUE(user.waitForAnswer(place, world));
                // (A silent microphone records silence: the test records.)
                if (place == Place::quickStart && world.model && world.answer() != Answer::ready &&
                    world.answer() != Answer::silent) {
                    ASSERT_TRUE(user.testOnQuickStart(world.answer()));
                }
            }
            ASSERT_TRUE(user.closeGuide());
            ASSERT_TRUE(waitForTray());
        };
        // A recording the user starts where an input exists: the source it
        // records from, as the server's record of its stream says (an input).
        const auto startRecording = [&](Control control, std::string& source) {
            const int started = app.logCount("dictation: recording started");
            ASSERT_TRUE(user.beginDictation(control));
            ASSERT_TRUE(app.waitForLog("dictation: recording started", started + 1));
            ASSERT_TRUE(waitUntil([&] { return !(source = recordedSource(microphone.server())).empty(); },
                                  kStepDeadline, "the application's stream on the server"));
            ASSERT_TRUE(world.isPlugged(source)) << "it records from " << source;
        };
        // A dictation as the user makes one: where an input exists it records
        // from it and its text shows; else the press says why.
        const auto dictate = [&] {
            ASSERT_TRUE(user.show(Place::home));
            const Control control = random() % 2 == 0 ? Control::rightCtrl : Control::recordButton;
            SCOPED_TRACE(control == Control::rightCtrl ? "dictating with Right Ctrl" : "dictating with the record button");
            if (world.answer() == Answer::ready) {
                const std::string chosen = microphone.server().defaultSource();
                const std::string text = kSayings[saying++ % kSayings.size()];
                const int finished = app.finishedDictations();
                std::string source;
                startRecording(control, source);
                if (HasFatalFailure()) return;
                // The default input, else one of the inputs (a monitor is none).
                if (world.isPlugged(chosen)) EXPECT_EQ(source, chosen) << "not the default source";
                microphone.speakInto(source);
                EXPECT_TRUE(app.speak(text));
                ASSERT_TRUE(user.endDictation(control));
                ASSERT_TRUE(waitUntil([&] { return app.finishedDictations() > finished; }, kStepDeadline,
                                      "the dictation to finish", [&] { return app.log(); }));
                // Its text, or without a model what Home then says (no key press offered).
                if (world.model) EXPECT_TRUE(view.waitForText(app.pid(), text)) << "recorded from " << source;
                EXPECT_TRUE(user.waitForAnswer(Place::home, world));
                return;
            }
            const int before = app.logCount("dictation: could not start");
            ASSERT_TRUE(user.beginDictation(control));
            EXPECT_TRUE(app.waitForLog("dictation: could not start", before + 1));
            user.letGo(control);
            EXPECT_TRUE(waitUntil([&] { return startsWith(user.shown(), refusal(world.answer())); }, kStepDeadline,
                                  "the failure's cause on Home", [&] { return view.describe(app.pid()); }));
            EXPECT_TRUE(user.waitForAnswer(Place::home, world));
        };

        {
            SCOPED_TRACE(path.str());
            ASSERT_TRUE(user.waitForAnswer(Place::home, world));
            checkEveryPlace(Place::home);
            dictate();
        }
        while (const auto next = planner.next(world)) {
            const Step& step = *next;
            path << "; " << describe(step);
            SCOPED_TRACE(path.str());
            if (HasFailure()) break;
            // Asked at once: the guide waits at its first page, and goes on to
            // the microphone step the moment the server tells of the change.
            ASSERT_TRUE(step.askAtOnce ? user.openGuideWelcome() : user.show(step.open));
            const auto changedAt = std::chrono::steady_clock::now();
            switch (step.kind) {
                case Step::Kind::start:
                    ASSERT_TRUE(microphone.startServer());
                    world.running = true;
                    break;
                case Step::Kind::stop:
                    microphone.stopServer();
                    world.running = false;
                    break;
                case Step::Kind::plugIn:
                    ASSERT_TRUE(microphone.plugIn(step.name, step.zerosFirst));
                    world.plugged.push_back(step.name);
                    break;
                case Step::Kind::unplug:
                    ASSERT_TRUE(microphone.unplug(step.name));
                    std::erase(world.plugged, step.name);
                    break;
                case Step::Kind::defaultToInput:
                    microphone.wake(step.name, step.zerosFirst);
                    ASSERT_TRUE(microphone.setDefaultSource(step.name));
                    break;
                case Step::Kind::defaultToMonitor:
                    ASSERT_TRUE(microphone.setDefaultSource(kMonitor));
                    break;
                case Step::Kind::withoutSessionManager:
                    ASSERT_TRUE(microphone.restartWithoutSessionManager());
                    world.running = true;
                    world.sessionManager = false;
                    break;
                case Step::Kind::sessionManagerComes:
                    ASSERT_TRUE(microphone.restartWithSessionManager());
                    world.sessionManager = true;
                    break;
                case Step::Kind::stuck: {
                    ++hangs;
                    // A place that says a microphone works offers no check.
                    const bool checkOffered = world.answer() != Answer::ready;
                    // Once the window knows, no place says the microphone works at any moment until it goes on.
                    std::string promised;
                    const auto watchForPromises = [&] {
                        user.watch = [&](const std::vector<ShownItem>& shown) {
                            for (const std::string promise : {"Ready", "READY"}) {
                                if (promised.empty() && has(shown, promise)) promised = promise;
                            }
                            if (promised.empty() && contains(shown, "can hear you")) promised = "can hear you";
                        };
                    };
                    microphone.freezeServer(true);
                    world.stuck = true;
                    // A press on Home that said Ready, before any place was told, cancelled while
                    // it waits: its question is out unanswered, so from the cancel on Home does not
                    // go back to Ready.
                    if (step.open == Place::home && !checkOffered && world.model) {
                        const int refused = app.logCount("dictation: could not start");
                        ASSERT_TRUE(user.beginDictation(Control::recordButton));
                        if (user.pressUnless("Cancel start",
                                             [&] { return app.logCount("dictation: could not start") > refused; })) {
                            watchForPromises();
                            ASSERT_TRUE(user.waitForAnswer(Place::home, world));
                            user.watch = nullptr;
                            EXPECT_EQ(promised, "") << "said after a press cancelled while the server did not answer";
                            promised.clear();
                        }
                    }
                    // The user asks where it is offered, and the window answers meanwhile:
                    // another place shows within a few seconds, and every place says the server is stuck.
                    if (step.checkAgain && checkOffered) ASSERT_TRUE(user.checkAgain(step.open));
                    // A window that waits on the stuck server is slow at every visit while the server
                    // hangs; a busy machine slows one now and then. So the quickest of up to three
                    // visits must come within 8 s.
                    const Place other = step.open == Place::privacy ? Place::quickStart : Place::privacy;
                    std::vector<std::chrono::steady_clock::duration> visits;
                    while (visits.size() < 3 && (visits.empty() || visits.back() >= 8s)) {
                        if (!visits.empty()) ASSERT_TRUE(user.show(step.open));
                        const auto asked = std::chrono::steady_clock::now();
                        ASSERT_TRUE(user.show(other));
                        visits.push_back(std::chrono::steady_clock::now() - asked);
                    }
                    EXPECT_LT(*std::min_element(visits.begin(), visits.end()), 8s)
                        << "the window waited on the stuck server at each of " << visits.size() << " visits";
                    ASSERT_TRUE(user.show(step.open));
                    ASSERT_TRUE(user.waitForAnswer(step.open, world));
                    watchForPromises();
                    checkEveryPlace(step.open);
                    if (HasFatalFailure()) return;
                    // A press cancelled while it waits: the button says it cancels that
                    // start, and nothing says Ready, then or once its question is answered.
                    {
                        ASSERT_TRUE(user.show(Place::home));
                        const std::string answeredLine = "dictation: a cancelled start's question is answered";
                        const int answered = app.logCount(answeredLine);
                        // A press that joins a question already under way (the window's own, on
                        // the stuck server) is answered with it, perhaps before its button is
                        // seen: the user presses again, and that press waits the whole question.
                        // The answer may also come between the look at the button and the
                        // click (a click lands a moment after it is made): the press was a
                        // cancel only where the application took it as one.
                        const std::string cancelLine = "dictation: cancelled before recording started";
                        bool cancelled = false;
                        for (int press = 0; press < 4 && !cancelled; ++press) {
                            const int refused = app.logCount("dictation: could not start");
                            const int cancels = app.logCount(cancelLine);
                            ASSERT_TRUE(user.beginDictation(Control::recordButton));
                            const auto answeredFirst = [&] { return app.logCount("dictation: could not start") > refused; };
                            if (user.pressUnless("Cancel start", answeredFirst)) {
                                ASSERT_TRUE(waitUntil([&] { return app.logCount(cancelLine) > cancels || answeredFirst(); },
                                                      kStepDeadline, "the press on Cancel start to be taken",
                                                      [&] { return app.log(); }));
                                cancelled = app.logCount(cancelLine) > cancels;
                            }
                            if (!cancelled) ASSERT_TRUE(user.waitForAnswer(Place::home, world));
                        }
                        ASSERT_TRUE(cancelled) << "every press was answered before Cancel start showed";
                        bool saidReady = false;
                        ASSERT_TRUE(waitUntil(
                            [&] {
                                saidReady = saidReady || has(user.shown(), "Ready");
                                return app.logCount(answeredLine) > answered;
                            },
                            kStepDeadline, "the cancelled start's answer", [&] { return app.log(); }));
                        EXPECT_FALSE(saidReady) << "Home said Ready while the server did not answer";
                        ASSERT_TRUE(user.waitForAnswer(Place::home, world));
                    }
                    // A press meanwhile is answered: why it cannot record, and the way out.
                    dictate();
                    if (HasFatalFailure()) return;
                    user.watch = nullptr;
                    EXPECT_EQ(promised, "") << "said while the server did not answer";
                    // Once it goes on, every place (the tray with nobody asking) says what a recording finds.
                    microphone.freezeServer(false);
                    world.stuck = false;
                    ASSERT_TRUE(waitForTray());
                    break;
                }
                case Step::Kind::muted: {
                    ++mutes;
                    // Muted, a microphone sends only zeros; the server still grants it. The
                    // guide's microphone step listens as it opens (a working microphone offers no
                    // Check again elsewhere): after it every place says no sound comes, with the way out.
                    std::string other;
                    if (step.otherMadeDefault) {
                        ++defaultsChangedAfterSilence;
                        const std::string silenced = kMicrophones[random() % kMicrophones.size()];
                        other = silenced == kMicrophones[0] ? kMicrophones[1] : kMicrophones[0];
                        ASSERT_TRUE(microphone.setDefaultSource(silenced));
                        microphone.mute(silenced, true);
                    } else {
                        microphone.mute(true);
                    }
                    ASSERT_TRUE(user.closeGuide());
                    ASSERT_TRUE(user.show(Place::guide));
                    world.foundSilent = true;
                    ASSERT_TRUE(user.waitForAnswer(Place::guide, world));
                    ASSERT_TRUE(waitForTray());
                    checkEveryPlace(Place::guide);
                    if (HasFatalFailure()) return;
                    // The verdict is the silent source's: once a recording would take another
                    // one, or it sends sound again, every place says it works, nobody checking.
                    ASSERT_TRUE(user.show(step.open == Place::guide ? Place::home : step.open));
                    const auto soundAgain = std::chrono::steady_clock::now();
                    if (step.otherMadeDefault) {
                        ASSERT_TRUE(microphone.setDefaultSource(other));
                    } else {
                        microphone.mute(false);
                    }
                    world.foundSilent = false;
                    ASSERT_TRUE(user.waitForAnswer(step.open == Place::guide ? Place::home : step.open, world));
                    ASSERT_TRUE(waitForTray());
                    silenceEndSeconds.push_back(
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - soundAgain).count());
                    checkEveryPlace(std::nullopt);
                    if (HasFatalFailure()) return;
                    microphone.mute(false);
                    break;
                }
                case Step::Kind::stopWhileListening: {
                    ASSERT_TRUE(user.show(Place::home));
                    ASSERT_TRUE(user.press("Start"));
                    ASSERT_TRUE(waitUntil([&] { return hasButton(user.shown(), "Stop"); }, kStepDeadline,
                                          "live listening to start", [&] { return view.describe(app.pid()); }));
                    world.live = true;
                    microphone.stopServer();
                    world.running = false;
                    // It stops, says why, and waits for a microphone.
                    ASSERT_TRUE(waitUntil([&] { return hasButton(user.shown(), "Start"); }, kStepDeadline,
                                          "live listening to stop with the server", [&] { return view.describe(app.pid()); }));
                    break;
                }
                case Step::Kind::stopWhileRecording: {
                    ASSERT_TRUE(user.closeGuide());
                    const Control control = random() % 2 == 0 ? Control::rightCtrl : Control::recordButton;
                    const int finished = app.finishedDictations();
                    std::string source;
                    startRecording(control, source);
                    if (HasFatalFailure()) return;
                    microphone.stopServer();
                    world.running = false;
                    ASSERT_TRUE(waitUntil([&] { return app.finishedDictations() > finished; }, kStepDeadline,
                                          "the interrupted dictation to end", [&] { return app.log(); }));
                    user.letGo(control);
                    ASSERT_TRUE(user.show(Place::home));
                    ASSERT_TRUE(waitUntil([&] { return startsWith(user.shown(), "The recording stopped: the sound server stopped."); },
                                          kStepDeadline, "why the recording stopped, on Home",
                                          [&] { return view.describe(app.pid()); }));
                    break;
                }
                case Step::Kind::unplugWhileRecording: {
                    ASSERT_TRUE(user.closeGuide());
                    const Control control = random() % 2 == 0 ? Control::rightCtrl : Control::recordButton;
                    const int finished = app.finishedDictations();
                    std::string source;
                    startRecording(control, source);
                    if (HasFatalFailure()) return;
                    ASSERT_TRUE(microphone.unplug(source));
                    std::erase(world.plugged, source);
                    // The recording ends by itself once its source is gone (the key still held down).
                    ASSERT_TRUE(waitUntil([&] { return app.finishedDictations() > finished; }, kStepDeadline,
                                          "the interrupted dictation to end", [&] { return app.log(); }));
                    user.letGo(control);
                    // Home says why it stopped, as the server answers after it.
                    ASSERT_TRUE(user.show(Place::home));
                    ASSERT_TRUE(waitUntil([&] { return startsWith(user.shown(), "The recording stopped: its microphone"); },
                                          kStepDeadline, "why the recording stopped, on Home",
                                          [&] { return view.describe(app.pid()); }));
                    break;
                }
            }
            if (step.askAtOnce) {
                ASSERT_TRUE(user.getStarted());
                zerosAskedAtOnce.push_back(static_cast<long>(step.zerosFirst.count()));
            }
            // Steps made on Home (or with the key) are checked there; the others where the user looked.
            const bool openedElsewhere = step.kind == Step::Kind::unplugWhileRecording ||
                                         step.kind == Step::Kind::stopWhileRecording ||
                                         step.kind == Step::Kind::stopWhileListening ||
                                         step.kind == Step::Kind::stuck || step.kind == Step::Kind::muted;
            if (step.kind == Step::Kind::stopWhileListening) ASSERT_TRUE(user.waitForAnswer(Place::home, world));
            if (!openedElsewhere) {
                // The place the user looks at follows by itself, or at the check the user asks for.
                if (step.checkAgain && world.answer() != Answer::ready) ASSERT_TRUE(user.checkAgain(step.open));
                ASSERT_TRUE(user.waitForAnswer(step.open, world));
                followSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - changedAt).count());
                // The tray follows with it, no menu opened.
                ASSERT_TRUE(waitForTray());
                trayFollowSeconds.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - changedAt).count());
            }
            checkEveryPlace(openedElsewhere ? std::nullopt : std::optional<Place>(step.open));
            dictate();
        }
    }
    std::printf("[ figures  ] %lu orders, %d of their steps a hang with a press cancelled while it waits, %d the "
                "microphones muted (%d of them only the default, then another made the default)\n",
                orders.count, hangs, mutes, defaultsChangedAfterSilence);
    if (!silenceEndSeconds.empty()) {
        std::sort(silenceEndSeconds.begin(), silenceEndSeconds.end());
        std::printf("[ figures  ] %zu silent verdicts ended by themselves: the open place and the tray told it %.1f s "
                    "after the sound came back (median), %.1f s at most\n",
                    silenceEndSeconds.size(), silenceEndSeconds[silenceEndSeconds.size() / 2], silenceEndSeconds.back());
    }
    if (!zerosAskedAtOnce.empty()) {
        std::sort(zerosAskedAtOnce.begin(), zerosAskedAtOnce.end());
        std::printf("[ figures  ] %zu steps asked at once as a microphone came or was made default, its zeros "
                    "first lasting %ld to %ld ms\n",
                    zerosAskedAtOnce.size(), zerosAskedAtOnce.front(), zerosAskedAtOnce.back());
    }
    if (!followSeconds.empty()) {
        std::sort(followSeconds.begin(), followSeconds.end());
        std::printf("[ figures  ] %zu changes: the open place told the new state %.1f s after the change (median), "
                    "%.1f s at most\n",
                    followSeconds.size(), followSeconds[followSeconds.size() / 2], followSeconds.back());
    }
    if (!trayFollowSeconds.empty()) {
        std::sort(trayFollowSeconds.begin(), trayFollowSeconds.end());
        std::printf("[ figures  ] %zu changes: the tray told the new state %.1f s after the change (median), "
                    "%.1f s at most\n",
                    trayFollowSeconds.size(), trayFollowSeconds[trayFollowSeconds.size() / 2],
                    trayFollowSeconds.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, MicrophoneStateOnX11,
                         ::testing::Values(SoundServerProgram::pulseaudio, SoundServerProgram::pipewire),
                         [](const auto& info) {
                             return std::string(info.param == SoundServerProgram::pulseaudio ? "PulseAudio"
                                                                                             : "PipeWire");
                         });

}  // namespace microphone_state_on_x11
