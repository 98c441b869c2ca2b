// A seeded walk of the whole application on Xvfb with openbox and a tray of
// either kind (XEmbed's trayer, or a StatusNotifierItem host), through the
// window's states (the guide, minimised, on another virtual desktop, the
// tray restarted or replaced by one of the other kind, the tray menu opened,
// closed again by the icon and opened again at once), from idle or while the application is busy
// (recording a dictation or a note, transcribing a file: the sample, or an
// hour of speech dropped on the page at the start or at a drawn moment
// before the way out, downloading the model from a hub on 127.0.0.1, live
// listening), by the user's ways in (tray clicks, the menu worked by
// keyboard, a second start),
// ended by a way out (Ctrl+Q, Quit in the tray menu by mouse or keyboard,
// SIGTERM) with the window free or something over it (the "Remove model?"
// confirmation, the guide, the shortcut recorder capturing, the tray menu).
// After each step the window is where the user asked and reachable, and no
// recording started that the user did not start, and a tray of the other
// kind shows the icon once; after the way out the process is gone, none of
// the processes it started runs on, and its temporary folder is gone or,
// renamed, given up to the next start, which removes it.
// TV_TRAY_WALK_SEED sets the first seed, TV_TRAY_WALK_COUNT the number of
// walks, TV_TRAY_WALK_STEPS the steps of each; the times from the way out to
// the process gone, and the longest a tray of the other kind took to show
// the icon, are printed.
// Before Qt's headers, whose keywords would clash with the core's signals.
#include "talvero/SettingsStore.h"

#include "AccessibleView.h"
#include "Microphone.h"
#include "RunningApplication.h"
#include "TrayMenu.h"
#include "UserHome.h"
#include "X11FileDrop.h"
#include "SeededWalk.h"
#include "Waiting.h"
#include "X11Desktop.h"
#include "X11WindowWaits.h"

#include "FakeHub.h"
#include "FakeTrayWatcher.h"
#include "HubFixture.h"
#include "SpokenText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using apptest::kStepDeadline;
using apptest::walkVariable;
using apptest::waitUntil;
using apptest::WindowState;
using Clock = std::chrono::steady_clock;

// evdev key codes
constexpr int kKeyLeftCtrl = 29;
constexpr int kKeyQ = 16;
constexpr int kKeyUp = 103;
constexpr int kKeyEnter = 28;
// Inside the menu's last item (Quit), above the menu's bottom margin.
constexpr int kLastItemFromBottom = 12;
// Generous: the measured times are printed; a loaded machine under the sanitizers is slow.
constexpr auto kQuitBound = std::chrono::seconds(20);

enum class TrayKind { xembed, statusNotifier };
enum class Step { toggleMenu, openFromMenu, minimise, otherDesktop, secondStart, restartTray, changeTrayKind, count };
constexpr const char* kStepNames[] = {"toggle the tray menu", "Open from the tray menu", "minimise",
                                      "go to another desktop", "start it again", "restart the tray",
                                      "replace the tray by one of the other kind"};
// The steps are drawn from those before it; the kind changes (in place of
// drawn steps) and the busy state after the rest of the plan, so a seed's
// other draws stay those of walks printed before they existed.
constexpr int kFirstDrawnSteps = static_cast<int>(Step::changeTrayKind);
enum class Busy { idle, dictation, note, import, download, live, count };
constexpr const char* kBusyNames[] = {"idle", "recording a dictation", "recording a note", "transcribing a file",
                                      "downloading the model", "live listening"};
enum class Over { nothing, confirmation, recorder, trayMenu, count };
constexpr const char* kOverNames[] = {"nothing over the window", "the Remove model confirmation",
                                      "the shortcut recorder capturing", "the tray menu"};
enum class Way { ctrlQ, menuQuitByMouse, menuQuitByKeyboard, sigterm, count };
constexpr const char* kWayNames[] = {"Ctrl+Q", "Quit clicked in the tray menu", "Quit chosen by keyboard",
                                     "SIGTERM"};
// What a file's transcription is: the sample, or an hour of speech dropped
// at the start (transcribing by the way out) or just before the way out, at
// a drawn moment (still converting, or its first pieces).
enum class Import { sample, hourAtStart, hourBeforeQuit };
constexpr const char* kImportNames[] = {"the sample", "an hour's file dropped at the start",
                                        "an hour's file dropped before the way out"};
constexpr int kQuitAfterDropMs[] = {0, 150, 600, 2000};

struct Plan {
    TrayKind tray = TrayKind::xembed;
    bool guide = false;
    Busy busy = Busy::idle;
    std::vector<Step> steps;
    Over over = Over::nothing;
    Way way = Way::sigterm;
    Import import = Import::sample;
    int quitAfterDropMs = 0;

    std::string text() const {
        std::string out = tray == TrayKind::xembed ? "XEmbed tray" : "StatusNotifierItem host";
        out += guide ? ", guide open" : "";
        out += std::string(", ") + kBusyNames[static_cast<int>(busy)];
        if (busy == Busy::import) out += std::string(" (") + kImportNames[static_cast<int>(import)] + ")";
        if (import == Import::hourBeforeQuit) out += " " + std::to_string(quitAfterDropMs) + " ms before";
        out += ":";
        for (Step step : steps) out += std::string(" ") + kStepNames[static_cast<int>(step)] + ";";
        return out + " then " + kWayNames[static_cast<int>(way)] + " with " + kOverNames[static_cast<int>(over)];
    }
};

Plan drawPlan(unsigned long long seed, int steps) {
    std::mt19937_64 draw(seed);
    Plan plan;
    plan.tray = draw() % 2 == 0 ? TrayKind::xembed : TrayKind::statusNotifier;
    plan.guide = draw() % 4 == 0;
    for (int i = 0; i < steps; ++i) plan.steps.push_back(static_cast<Step>(draw() % kFirstDrawnSteps));
    plan.way = static_cast<Way>(draw() % static_cast<int>(Way::count));
    // With the guide up, the pages under it cannot be reached.
    plan.over = static_cast<Over>(draw() % static_cast<int>(plan.guide ? 1 : static_cast<int>(Over::count)));
    if (plan.guide && draw() % 2 == 0) plan.over = Over::trayMenu;
    for (Step& step : plan.steps) {
        if (draw() % 5 == 0) step = Step::changeTrayKind;
    }
    // Busy only with the pages reachable; the way out then comes from the
    // busy page (the confirmation and the recorder are pages of their own).
    if (!plan.guide) plan.busy = static_cast<Busy>(draw() % static_cast<int>(Busy::count));
    if (plan.busy != Busy::idle && (plan.over == Over::confirmation || plan.over == Over::recorder)) {
        plan.over = draw() % 2 == 0 ? Over::nothing : Over::trayMenu;
    }
    if (plan.busy == Busy::import) {
        plan.import = static_cast<Import>(draw() % std::size(kImportNames));
        plan.quitAfterDropMs = kQuitAfterDropMs[draw() % std::size(kQuitAfterDropMs)];
    }
    return plan;
}

// An hour of speech as a recorder keeps a meeting, written once for the walks of a run.
const fs::path& hourOfSpeech() {
    static const tvtest::ScratchDir folder;
    static const fs::path path = [] {
        const fs::path file = folder / "Team meeting.wav";
        const std::vector<float> said = tvtest::SpokenText().say("Hello World", 16000);
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
        EXPECT_NE(out, nullptr) << sf_strerror(nullptr);
        if (!out) return file;
        constexpr std::size_t kSamples = 3600 * 16000;
        for (std::size_t at = 0; at < kSamples; at += said.size()) {
            const auto count = static_cast<sf_count_t>(std::min(said.size(), kSamples - at));
            if (sf_writef_float(out, said.data(), count) != count) {
                ADD_FAILURE() << sf_strerror(out);
                break;
            }
        }
        sf_close(out);
        return file;
    }();
    return path;
}

// The processes of `pid`'s group and those below it, other than it and those ended (zombies).
std::set<pid_t> processesOf(pid_t pid) {
    struct Entry {
        pid_t parent = 0;
        pid_t group = 0;
    };
    std::map<pid_t, Entry> all;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        Entry fields;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &fields.parent, &fields.group) != 3) continue;
        if (state != 'Z' && state != 'X') all[static_cast<pid_t>(std::stol(name))] = fields;
    }
    std::set<pid_t> found;
    for (const auto& [id, fields] : all) {
        if (fields.group == pid && id != pid) found.insert(id);
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [id, fields] : all) {
            if ((fields.parent == pid || found.contains(fields.parent)) && id != pid && found.insert(id).second) {
                grew = true;
            }
        }
    }
    return found;
}

// The user at one desktop with the application and a tray.
class Walker {
public:
    // `hub`: where the model is downloaded from (none: the default address, never reached).
    Walker(const Plan& plan, apptest::X11Desktop& desktop, apptest::AccessibleView& view,
           apptest::Microphone& microphone, const apptest::UserHome& home, const dltest::FakeHub* hub)
        : plan_(plan), kind_(plan.tray), desktop_(desktop), view_(view), microphone_(microphone), home_(home),
          hub_(hub), windows_(desktop.display()) {
        environment_ = view_.environment();
        if (hub_) environment_["REGISTRY_URL"] = hub_->baseURL();
    }

    ::testing::AssertionResult start() {
        if (auto tray = startTray(); !tray) return tray;
        // Transcribe is among the tools the sidebar shows only when asked for.
        std::vector<std::string> arguments;
        if (plan_.busy == Busy::import || plan_.busy == Busy::live) arguments = {"--section", "transcribe"};
        app_ = std::make_unique<apptest::RunningApplication>(desktop_, home_, microphone_,
                                                             apptest::LaunchOptions{arguments, environment_, {}});
        if (auto ready = app_->waitUntilReady(); !ready) return ready;
        if (auto shown = apptest::waitForMainWindow(windows_, app_->pid(), window_); !shown) return shown;
        if (plan_.guide) {
            if (auto up = waitUntil([&] { return (guide_ = windows_.dialogWindow(app_->pid())) != 0; },
                                    kStepDeadline, "the guide");
                !up) {
                return up;
            }
        }
        if (auto icon = iconShown(); !icon) return icon;
        if (auto at = reachable("at start"); !at) return at;
        if (auto busy = becomeBusy(); !busy) return busy;
        return reachable("once " + std::string(kBusyNames[static_cast<int>(plan_.busy)]));
    }

    // The longest a tray of the other kind took to show the icon.
    Clock::duration slowestKindChange() const { return slowestKindChange_; }
    // Temporary folders a quit left for the next start to remove.
    int foldersLeft() const { return foldersLeft_; }

    ::testing::AssertionResult take(Step step) {
        switch (step) {
            case Step::toggleMenu: {
                if (auto open = openMenuForKeys(); !open) return open;
                if (auto placed = menuBesideIcon(); !placed) return placed;
                // The pointer over its items, as a user reads them.
                windows_.pointAt(windows_.popupMenu(app_->pid()));
                // The same gesture again, as users close it.
                if (auto closed = closeMenuByIcon(); !closed) return closed;
                // Opened again at once (closed too soon): a click on the same spot as the one before.
                if (auto again = openMenuForKeys(); !again) return again;
                if (auto closed = closeMenuByIcon(); !closed) return closed;
                return nothingStarted();
            }
            case Step::openFromMenu: {
                if (auto open = openMenuForKeys(); !open) return open;
                // "Open Talvero Vurer": one up from the last item (Quit).
                tap(kKeyUp);
                tap(kKeyUp);
                tap(kKeyEnter);
                if (auto closed = waitUntil([&] { return windows_.popupMenu(app_->pid()) == 0; }, kStepDeadline,
                                            "the tray menu to close");
                    !closed) {
                    return closed;
                }
                return reachable("after Open");
            }
            case Step::minimise:
                if (!onUsersDesktop() || windows_.state(window_) != WindowState::normal) return nothingStarted();
                windows_.minimise(window_);
                return waitUntil([&] { return windows_.state(window_) == WindowState::iconic; }, kStepDeadline,
                                 "the window minimised");
            case Step::otherDesktop: {
                const unsigned long to = windows_.currentDesktop().value_or(0) == 0 ? 1 : 0;
                windows_.switchDesktop(to);
                if (auto moved = waitUntil([&] { return windows_.currentDesktop() == to; }, kStepDeadline,
                                           "the user on desktop " + std::to_string(to));
                    !moved) {
                    return moved;
                }
                return nothingStarted();
            }
            case Step::secondStart: {
                apptest::RunningApplication second(desktop_, home_, microphone_,
                                                   apptest::LaunchOptions{{}, environment_, {}});
                if (auto ended = second.waitForExit(); !ended) return ended << second.log();
                if (second.status() != std::optional<int>(0)) {
                    return ::testing::AssertionFailure() << "the second start ended with " << second.statusText();
                }
                return reachable("after a second start");
            }
            case Step::restartTray: {
                xembed_.reset();
                host_.reset();
                if (auto tray = startTray(); !tray) return tray;
                if (auto icon = iconShown(); !icon) return icon;
                return nothingStarted();
            }
            case Step::changeTrayKind: {
                xembed_.reset();
                host_.reset();
                kind_ = kind_ == TrayKind::xembed ? TrayKind::statusNotifier : TrayKind::xembed;
                const Clock::time_point from = Clock::now();
                if (auto tray = startTray(); !tray) return tray;
                if (auto icon = iconShown(); !icon) return icon;
                slowestKindChange_ = std::max(slowestKindChange_, Clock::now() - from);
                if (auto once = iconShownOnce(); !once) return once;
                return nothingStarted();
            }
            case Step::count: break;
        }
        return ::testing::AssertionFailure() << "no such step";
    }

    // Puts `over` up over the window, then takes the way out; returns the time to the process gone.
    ::testing::AssertionResult leave(Over over, Way way, Clock::duration& took) {
        if (way == Way::ctrlQ || over == Over::confirmation || over == Over::recorder) {
            // The keys reach the application's window only where the user can see it.
            if (auto back = take(Step::secondStart); !back) return back;
        }
        const pid_t pid = app_->pid();
        if (plan_.busy == Busy::import && plan_.import == Import::hourBeforeQuit) {
            // Dropped where the user sees the window, the way out at the drawn moment after.
            if (way != Way::ctrlQ) {
                if (auto back = take(Step::secondStart); !back) return back;
            }
            if (auto dropped = dropHour(); !dropped) return dropped;
            std::this_thread::sleep_for(std::chrono::milliseconds(plan_.quitAfterDropMs));
        }
        switch (over) {
            case Over::nothing: break;
            case Over::confirmation:
                if (auto page = pressShown("Models"); !page) return page;
                // The installed row's "More" menu, by the pointer; its last item "Remove" by the keyboard.
                if (auto more = view_.waitForText(pid, "More", kStepDeadline); !more) return more;
                if (const auto box = view_.box(pid, "More")) {
                    windows_.clickAt(box->x + box->width / 2, box->y + box->height / 2);
                }
                if (auto menu = waitUntil([&] { return windows_.popupMenu(pid) != 0; }, kStepDeadline,
                                          "the row's menu");
                    !menu) {
                    return menu;
                }
                tap(kKeyUp);
                tap(kKeyEnter);
                if (auto asked = waitUntil([&] { return windows_.dialogWindow(pid) != 0; }, kStepDeadline,
                                           "the confirmation", [&] { return view_.describe(pid); });
                    !asked) {
                    return asked;
                }
                if (auto focused = waitUntil([&] { return windows_.activeWindow() == windows_.dialogWindow(pid); },
                                             kStepDeadline, "the confirmation active");
                    !focused) {
                    return focused;
                }
                break;
            case Over::recorder:
                if (auto page = pressShown("Settings"); !page) return page;
                if (auto field = pressShown("Right Ctrl"); !field) return field;
                if (auto capturing = view_.waitForText(pid, "Press keys\u2026", kStepDeadline); !capturing) {
                    return capturing << view_.describe(pid);
                }
                break;
            case Over::trayMenu:
                if (way == Way::menuQuitByMouse || way == Way::menuQuitByKeyboard) break;  // opened on the way out
                if (auto open = openMenuForKeys(); !open) return open;
                break;
            case Over::count: break;
        }
        const bool menuAlreadyOpen = over == Over::trayMenu && windows_.popupMenu(pid) != 0;
        if ((way == Way::menuQuitByMouse || way == Way::menuQuitByKeyboard) && !menuAlreadyOpen) {
            if (auto open = way == Way::menuQuitByKeyboard ? openMenuForKeys() : openMenu(); !open) return open;
        }
        const unsigned long popup = windows_.popupMenu(pid);
        const std::set<pid_t> children = processesOf(pid);
        const Clock::time_point from = Clock::now();
        switch (way) {
            case Way::ctrlQ:
                desktop_.key(kKeyLeftCtrl, true);
                tap(kKeyQ);
                desktop_.key(kKeyLeftCtrl, false);
                break;
            case Way::menuQuitByMouse: windows_.click(popup, 1, kLastItemFromBottom); break;
            case Way::menuQuitByKeyboard:
                tap(kKeyUp);
                tap(kKeyEnter);
                break;
            case Way::sigterm: app_->signal(SIGTERM); break;
            case Way::count: break;
        }
        auto gone = app_->waitForExit(kQuitBound);
        took = Clock::now() - from;
        if (!gone) return gone << app_->log();
        if (app_->status() != std::optional<int>(0)) {
            return ::testing::AssertionFailure() << "ended with " << app_->statusText() << "\n" << app_->log();
        }
        if (over == Over::recorder) {
            // The key that quit is not the dictation shortcut now.
            bool rightCtrl = false;
            home_.editSettings([&](talvero::SettingsStore& settings) {
                rightCtrl = settings.keyCombo(talvero::ShortcutAction::dictation).shownText() == "Right Ctrl";
            });
            if (!rightCtrl) return ::testing::AssertionFailure() << "the dictation shortcut changed";
        }
        if (auto left = nothingLeft(pid, children); !left) return left << "\n" << app_->log();
        return nothingStarted();
    }

    std::string log() const { return app_ ? app_->log() : std::string(); }

private:
    // Puts the application to the work the plan draws, as the user starts it.
    ::testing::AssertionResult becomeBusy() {
        const pid_t pid = app_->pid();
        switch (plan_.busy) {
            case Busy::idle: return ::testing::AssertionSuccess();
            case Busy::dictation:
                // Toggle mode: the recording goes on without the key held.
                app_->tap(apptest::UserKey::rightCtrl());
                startedByUser_ = 1;
                return app_->waitForRecording(1);
            case Busy::note:
                if (auto page = pressShown("Notes"); !page) return page;
                if (auto shown = view_.waitForText(pid, "Save note", kStepDeadline); !shown) return shown;
                app_->recordingMayStartNow();
                if (auto pressed = pressShown("Start recording"); !pressed) return pressed;
                startedByUser_ = 1;
                // A note's recording file is named apart from a dictation's.
                return app_->waitForLog("dictation: recording started");
            case Busy::import:
                if (plan_.import == Import::hourBeforeQuit) return ::testing::AssertionSuccess();
                if (plan_.import == Import::hourAtStart) {
                    if (auto dropped = dropHour(); !dropped) return dropped;
                    return view_.waitForText(pid, "Transcribing on device…", kStepDeadline);
                }
                if (auto pressed = pressShown("Try sample"); !pressed) return pressed;
                // Under way, or already done (the sample's length shows).
                return waitUntil([&] { return view_.shows(pid, "Transcribing on device…") || view_.shows(pid, "0:05"); },
                                 kStepDeadline, "the sample's run", [&] { return view_.describe(pid); });
            case Busy::download:
                if (auto page = pressShown("Models"); !page) return page;
                if (auto pressed = pressShown("Install"); !pressed) return pressed;
                return app_->waitForLog("models: installing parakeet-v3");
            case Busy::live:
                if (auto pressed = pressShown("Start live listening"); !pressed) return pressed;
                return view_.waitForText(pid, "Stop live", kStepDeadline);
            case Busy::count: break;
        }
        return ::testing::AssertionFailure() << "no such work";
    }

    // The hour's file dragged from a file manager and dropped on the Transcribe page.
    ::testing::AssertionResult dropHour() {
        apptest::DropAnswer answer;
        const apptest::Rect frame = windows_.geometry(window_);
        if (auto dropped = apptest::dropFiles(desktop_.display(), window_, frame.x + frame.width * 3 / 4,
                                              frame.y + frame.height / 2, {hourOfSpeech()}, answer);
            !dropped) {
            return dropped;
        }
        if (!answer.acceptedDrop) {
            return ::testing::AssertionFailure()
                   << "the page refused the hour's file (the drag over " << frame.text() << " "
                   << (answer.acceptedPosition ? "taken" : "refused") << ")\n"
                   << view_.describe(app_->pid());
        }
        return ::testing::AssertionSuccess();
    }

    // After the way out: nothing of the process runs, and what the quit had no
    // time to remove of its temporary folder (an hour's import) is given up
    // for the next start, which removes it.
    ::testing::AssertionResult nothingLeft(pid_t pid, const std::set<pid_t>& before) {
        std::set<pid_t> running = processesOf(pid);
        // One that left the group and its parent (a new session) still counts.
        for (const pid_t child : before) {
            std::ifstream in("/proc/" + std::to_string(child) + "/stat");
            const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto close = stat.rfind(')');
            if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z') running.insert(child);
        }
        if (!running.empty()) {
            std::string ids;
            for (const pid_t id : running) ids += " " + std::to_string(id);
            return ::testing::AssertionFailure() << "processes of the application still run after it:" << ids;
        }
        const fs::path root = home_.cacheFolder() / "Ombrisonic" / "Temporary";
        const auto leftOver = [&] {
            std::vector<fs::path> left;
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(root, error)) {
                if (entry.path().filename().string().starts_with("run-")) left.push_back(entry.path());
            }
            return left;
        };
        const std::vector<fs::path> left = leftOver();
        if (left.empty()) return ::testing::AssertionSuccess();
        for (const auto& folder : left) {
            if (!folder.filename().string().ends_with("-going")) {
                return ::testing::AssertionFailure() << "its temporary folder is left as it was: " << folder.string();
            }
        }
        ++foldersLeft_;
        apptest::RunningApplication next(desktop_, home_, microphone_, apptest::LaunchOptions{{}, environment_, {}});
        if (auto ready = next.waitUntilReady(); !ready) return ready;
        auto swept = waitUntil([&] { return leftOver().empty(); }, kStepDeadline,
                               "the next start to remove " + left.front().string());
        next.signal(SIGTERM);
        if (auto ended = next.waitForExit(kQuitBound); !ended) return ended;
        return swept;
    }

    // One icon in the tray there now: no second one beside it.
    ::testing::AssertionResult iconShownOnce() {
        if (kind_ == TrayKind::xembed) {
            const auto icons = windows_.trayIcons(app_->pid());
            if (icons.size() == 1) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << icons.size() << " icons in the XEmbed tray";
        }
        // An item told again to the same host is one item; two names of the application's alive are two icons.
        std::set<QString> alive;
        for (int i = 0; i < host_->items().size(); ++i) {
            if (host_->alive(i)) alive.insert(host_->items().at(i));
        }
        if (alive.size() == 1) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << alive.size() << " items alive in the StatusNotifierItem host: "
                                             << host_->items().join(", ").toStdString();
    }

    ::testing::AssertionResult startTray() {
        if (kind_ == TrayKind::xembed) {
            xembed_ = apptest::startTray(desktop_);
            return ::testing::AssertionSuccess();
        }
        host_ = std::make_unique<tvtest::FakeTrayWatcher>(desktop_.environment().at("DBUS_SESSION_BUS_ADDRESS"));
        if (!host_->ready()) return ::testing::AssertionFailure() << "the StatusNotifierItem host did not start";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult iconShown() {
        if (kind_ == TrayKind::xembed) {
            return waitUntil([&] { return windows_.trayIcon(app_->pid()) != 0; }, kStepDeadline, "the tray icon");
        }
        return waitUntil([&] { return !host_->items().isEmpty(); }, kStepDeadline, "the item registered");
    }

    // Returns the icon clicked (XEmbed), or the item (its place in the host's list, plus one).
    unsigned long clickIcon() {
        if (kind_ == TrayKind::statusNotifier) {
            const int item = static_cast<int>(host_->items().size()) - 1;
            host_->activate(item, 20, 12);
            return static_cast<unsigned long>(item + 1);
        }
        const unsigned long icon = windows_.trayIcon(app_->pid());
        windows_.click(icon, 1);
        return icon;
    }

    ::testing::AssertionResult openMenu() {
        unsigned long icon = clickIcon();
        return waitUntil(
            [&] {
                // The icon clicked went (the tray it sat in changed): the user clicks the one put up anew.
                // One still there has the click, and another click would close the menu it opens. Asked
                // first: a menu the click opened was mapped before the icon went (the application's
                // requests reach the server in order).
                const bool gone = kind_ == TrayKind::xembed ? !windows_.viewable(icon)
                                                                 : !host_->alive(static_cast<int>(icon) - 1);
                if (windows_.popupMenu(app_->pid()) != 0) return true;
                if (!gone) return false;
                if (kind_ == TrayKind::xembed ? windows_.trayIcon(app_->pid()) != 0
                                                   : host_->alive(static_cast<int>(host_->items().size()) - 1)) {
                    icon = clickIcon();
                }
                return false;
            },
            kStepDeadline, "the tray menu");
    }

    ::testing::AssertionResult closeMenuByIcon() {
        clickIcon();
        return waitUntil([&] { return windows_.popupMenu(app_->pid()) == 0; }, kStepDeadline,
                         "the tray menu closed by a click on the icon");
    }

    // Opened, and taking the keys: a key pressed before its grab goes to the window under it.
    ::testing::AssertionResult openMenuForKeys() {
        if (auto open = openMenu(); !open) return open;
        return waitUntil([&] { return windows_.keyboardGrabbed(); }, kStepDeadline, "the tray menu taking the keys");
    }

    // The menu opens beside the icon: none of its items under the pointer that clicked it.
    ::testing::AssertionResult menuBesideIcon() {
        if (kind_ != TrayKind::xembed) return ::testing::AssertionSuccess();
        const apptest::Rect icon = windows_.geometry(windows_.trayIcon(app_->pid()));
        const apptest::Rect menu = windows_.geometry(windows_.popupMenu(app_->pid()));
        const bool apart = menu.y >= icon.y + icon.height || menu.y + menu.height <= icon.y;
        if (apart) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the menu " << menu.text() << " over the icon " << icon.text();
    }

    ::testing::AssertionResult pressShown(const std::string& name) {
        const pid_t pid = app_->pid();
        if (auto shows = view_.waitForText(pid, name, kStepDeadline); !shows) return shows << view_.describe(pid);
        return view_.press(pid, name);
    }

    void tap(int key) {
        desktop_.key(key, true);
        desktop_.key(key, false);
    }

    bool onUsersDesktop() const {
        const auto on = windows_.desktopOf(window_);
        return on && (on == windows_.currentDesktop() || *on == 0xFFFFFFFF);
    }

    // Shown where the user is: on the user's desktop, not minimised, mapped and active (the guide when up),
    // and shown whole at its place, as the user sees it before dropping or clicking on it.
    ::testing::AssertionResult reachable(const std::string& when) {
        if (auto none = nothingStarted(); !none) return none;
        const unsigned long focused = guide_ ? guide_ : window_;
        const auto seen = [&] {
            return "desktop " + std::to_string(windows_.desktopOf(window_).value_or(99)) + " of the user's " +
                   std::to_string(windows_.currentDesktop().value_or(99)) + ", state " +
                   std::to_string(static_cast<int>(windows_.state(window_))) + ", viewable " +
                   std::to_string(windows_.viewable(window_)) + ", shown whole " +
                   std::to_string(windows_.shownWhole(window_)) + " in " + windows_.geometry(window_).text() +
                   ", active " + std::to_string(windows_.activeWindow()) +
                   " (window " + std::to_string(window_) + ", guide " + std::to_string(guide_) + ")";
        };
        return waitUntil(
            [&] {
                return onUsersDesktop() && windows_.state(window_) == WindowState::normal &&
                       windows_.shownWhole(window_) && (!guide_ || windows_.shownWhole(guide_)) &&
                       windows_.activeWindow() == focused &&
                       windows_.mainWindow(app_->pid()) == window_;
            },
            kStepDeadline, "the window reachable " + when, seen);
    }

    ::testing::AssertionResult nothingStarted() const {
        if (app_->recordingsStarted() <= startedByUser_ &&
            app_->logCount("dictation: recording started") <= startedByUser_) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "a recording started that the user did not start\n" << app_->log();
    }

    const Plan& plan_;
    TrayKind kind_;  // the tray there now
    apptest::X11Desktop& desktop_;
    apptest::AccessibleView& view_;
    apptest::Microphone& microphone_;
    const apptest::UserHome& home_;
    const dltest::FakeHub* hub_;
    apptest::Environment environment_;
    apptest::X11Windows windows_;
    std::unique_ptr<apptest::ChildProcess> xembed_;
    std::unique_ptr<tvtest::FakeTrayWatcher> host_;
    std::unique_ptr<apptest::RunningApplication> app_;
    unsigned long window_ = 0;
    unsigned long guide_ = 0;
    int startedByUser_ = 0;  // recordings the user started
    int foldersLeft_ = 0;
    Clock::duration slowestKindChange_{};
};

// The model's files as the hub serves them, its last and largest slowly, so
// the download is still under way when the walk ends.
void publishModel(dltest::FakeHub& hub) {
    const char* const repository = "istupakov/parakeet-tdt-0.6b-v3-onnx";
    const char* const revision = "8f23f0c03c8761650bdb5b40aaf3e40d2c15f1ce";
    const std::map<std::string, std::string> files = dltest::readFolderFiles(tvtest::fixturePath("asr/export-spoken"));
    dltest::publishFiles(hub, repository, revision, files);
    dltest::FakeFile vocabulary = dltest::FakeFile::of(files.at("vocab.txt"));
    vocabulary.chunkSize = 100;
    vocabulary.chunkDelay = std::chrono::milliseconds(200);
    hub.serveFile(repository, revision, "vocab.txt", vocabulary);
}

TEST(WindowAndTrayWalkOnX11, EveryStepLeavesTheWindowWhereTheUserAskedAndQuitEndsIt) {
    const auto firstSeed = walkVariable("TV_TRAY_WALK_SEED", std::random_device{}());
    const auto count = walkVariable("TV_TRAY_WALK_COUNT", 1);
    const int steps = static_cast<int>(walkVariable("TV_TRAY_WALK_STEPS", 4));
    int taken = 0;
    for (unsigned long long seed = firstSeed; seed < firstSeed + count; ++seed) {
        const Plan plan = drawPlan(seed, steps);
        SCOPED_TRACE("TV_TRAY_WALK_SEED=" + std::to_string(seed) + " TV_TRAY_WALK_COUNT=1 TV_TRAY_WALK_STEPS=" +
                     std::to_string(steps) + ": " + plan.text());
        apptest::X11Desktop desktop({.screen = "1280x720", .windowManager = true});
        ASSERT_TRUE(desktop.ready()) << desktop.problem();
        apptest::AccessibleView view(desktop);
        ASSERT_TRUE(view.ready()) << view.problem();
        apptest::Microphone microphone;
        ASSERT_TRUE(microphone.ready());
        const apptest::UserHome home({.guideFinished = !plan.guide,
                                      .mode = plan.busy == Busy::dictation ? apptest::DictationMode::toggle
                                                                           : apptest::DictationMode::hold,
                                      .modelInstalled = plan.busy != Busy::download});
        std::unique_ptr<dltest::FakeHub> hub;
        if (plan.busy == Busy::download) {
            hub = std::make_unique<dltest::FakeHub>();
            publishModel(*hub);
        }
        Walker walker(plan, desktop, view, microphone, home, hub.get());
        ASSERT_TRUE(walker.start());
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + kStepNames[static_cast<int>(plan.steps[i])]);
            ASSERT_TRUE(walker.take(plan.steps[i]));
            ++taken;
        }
        Clock::duration took{};
        ASSERT_TRUE(walker.leave(plan.over, plan.way, took));
        ++taken;
        const auto ms = [](Clock::duration d) {
            return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
        };
        std::printf("tray walk seed %llu: %s, gone %lld ms after %s", seed, plan.text().c_str(), ms(took),
                    kWayNames[static_cast<int>(plan.way)]);
        if (walker.foldersLeft() > 0) std::printf(", the temporary files left for the next start");
        if (walker.slowestKindChange() > Clock::duration::zero()) {
            std::printf(", icon in the tray of the other kind within %lld ms", ms(walker.slowestKindChange()));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("tray walk: %d steps passed\n", taken);
}

}  // namespace
