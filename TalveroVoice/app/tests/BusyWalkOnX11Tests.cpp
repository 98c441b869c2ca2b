// A seeded walk of the whole application while it is busy, as a user meets
// it on Xvfb with openbox: sections opened from the sidebar, files imported
// through the file dialog or dragged from another program and dropped on
// the Transcribe page (those the page takes and those it refuses: text, a
// video, an empty file, a folder, names in other scripts, a leading dot,
// 255 bytes), "Try sample", the dictation key pressed mid-import, Cancel at
// drawn moments, notes recorded and saved in Notes or left unsaved, theme changes and
// window sizes down to the smallest the window allows.
// After every step: the action was answered (a change on screen, or the
// reason in the log); no panel or dialog outlives its work; once the work has
// stopped, its files in the temporary folders are gone; after a Cancel, no
// work of it runs (from the moment the page says "Cancelling…" its run
// writes or reads at most the one piece under way and makes no other
// temporary file, and stores no transcript, however little of the file was
// left; once "Ready" the process's processor time settles); Notes
// shows nothing of a file's transcript and Transcribe nothing of a note's, and
// a note left unsaved stays on Notes; no
// element is wider than the window; nothing on screen is an internal error.
// TV_BUSY_X11_WALK_SEED sets the first seed, TV_BUSY_X11_WALK_COUNT the
// number of walks, TV_BUSY_X11_WALK_STEPS the steps of each; the steps
// passed are printed; unset, the seed is drawn.
#include "talvero/AudioFiles.h"

#include "AccessibleView.h"
#include "FileActivity.h"
#include "Microphone.h"
#include "ProcessTime.h"
#include "RunningApplication.h"
#include "SeededWalk.h"
#include "UserHome.h"
#include "UserKey.h"
#include "Waiting.h"
#include "X11Desktop.h"
#include "X11Session.h"
#include "X11FileDrop.h"
#include "X11WindowWaits.h"

#include "SpokenText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using apptest::kStepDeadline;
using apptest::waitUntil;

constexpr const char* kWindowTitle = "Talvero Vurer";
constexpr const char* kBusyText = "Transcribing on device…";
constexpr const char* kCancellingText = "Cancelling…";
constexpr int kKeyEscape = 1;  // evdev
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
// The status panel's height for one line ("Transcribing…").
constexpr int kOneLineStatusHeight = 46;

// A cancelled run's process settles to what an idle window costs: the
// work itself took a core (most of 0.5 s in 0.5 s).
constexpr auto kSettleWindow = std::chrono::milliseconds(500);
constexpr double kSettledSeconds = 0.1;
constexpr auto kSettleDeadline = std::chrono::seconds(5);
// What a note says: words no file of the walk says.
constexpr const char* kNoteWords = "buy milk";
constexpr const char* kUntitledNote = "Untitled note";

enum class Step {
    section,
    importByDialog,
    importByDrop,
    trySample,
    dictationKey,
    cancel,
    notes,
    recordNote,
    theme,
    windowSize,
    count
};
constexpr const char* kStepNames[] = {"open a section",     "import a file by the dialog", "drop a file",
                                      "Try sample",         "press the dictation key",     "Cancel",
                                      "visit Notes",        "record and save a note",      "change the theme",
                                      "resize the window"};
static_assert(std::size(kStepNames) == static_cast<std::size_t>(Step::count));

constexpr const char* kSections[] = {"Home",     "Notes",      "History", "Insights", "Transcribe", "Calendar",
                                     "Vocabulary", "Style", "Models",  "Settings", "About"};
constexpr const char* kThemes[] = {"System", "Light", "Cream", "Dark"};
// Words that are the program's own, never the user's.
constexpr const char* kInternalWords[] = {"prediction failed", "Gather", "idx=",           "Model '",
                                          "talvero-import-",   "talvero-drop-", "talvero-chunk-", "Ombrisonic/",
                                          "onnx",              "std::",         "exception"};

// A file the walk imports: whether the page should take it, and whether
// the file dialog offers its format at all (a folder is only dropped).
struct ImportFile {
    fs::path path;
    bool audio = false;
    bool offered = true;
    bool folder = false;
};

// The files of the walk's user, in a folder of their home.
class UserFiles {
public:
    explicit UserFiles(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder_);
        const tvtest::SpokenText spoken;
        const std::vector<float> memo = spoken.say("Hello World", 16000);
        std::vector<float> meeting;
        // Ten minutes of speech: a run long enough for a cancel to land in,
        // and whose pieces, if a cancel left them going, would take longer
        // than the process is given to settle.
        for (int i = 0; i < 136; ++i) meeting.insert(meeting.end(), memo.begin(), memo.end());
        audio("Memo.wav", memo);
        audio("Long meeting.wav", meeting);
        // Twenty minutes of it compressed: its conversion to pieces takes a
        // second or more, so that a Cancel lands in it as well as in the
        // pieces' transcription. Cancel imports it when nothing runs.
        std::vector<float> day;
        for (int i = 0; i < 2; ++i) day.insert(day.end(), meeting.begin(), meeting.end());
        compressed("Long day.ogg", day);
        longestPieces_ = static_cast<int>(day.size() / (16000 * kPieceSeconds));
        // Each says its own words for its own seconds, so that a file's
        // transcript is told from the one before it on the page.
        audio("\U0001F399\uFE0F \u0645\u0630\u0643\u0631\u0629.wav", spoken.say("Good morning to you all", 16000));
        audio(".hidden memo.wav", memo);
        audio(std::string(251, 'n') + ".wav", spoken.say("Hello World Hello", 16000));
        bytes("notes.wav", "Call Maren about the launch.\n", false);
        bytes("Reading list.txt", "Books for the summer.\n", false);
        bytes("empty.wav", "", false);
        copied("audio/video-clip.webm", "video clip.webm", false);
        copied("audio/sine440_22k_mono.mp3", "tone.mp3", true);
        fs::create_directories(folder_ / "Recordings.wav");
        files_.push_back({folder_ / "Recordings.wav", false, false, true});
    }
    const std::vector<ImportFile>& all() const { return files_; }
    // The file the walk starts when it needs work to run.
    const ImportFile& longest() const { return files_[2]; }
    // Its whole pieces (the engine takes a file of more than 75 s in pieces of 50 s).
    int longestPieces() const { return longestPieces_; }

private:
    void audio(const std::string& name, const std::vector<float>& samples) {
        const auto written = talvero::writeTemporaryAudioFile(samples, "walk", folder_);
        EXPECT_TRUE(written) << name;
        if (!written) return;
        fs::rename(*written, folder_ / name);
        files_.push_back({folder_ / name, true, offeredByTheDialog(name)});
    }
    // Ogg Vorbis, as a recorder on a phone keeps a long meeting.
    void compressed(const std::string& name, const std::vector<float>& samples) {
        const fs::path path = folder_ / name;
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
        if (!file) return;
        double quality = 0.0;  // the smallest file: its decoding costs the same
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
        // In blocks: the encoder takes the stack in proportion to what it is given at once.
        constexpr std::size_t kBlock = 4096;
        for (std::size_t at = 0; at < samples.size(); at += kBlock) {
            const auto count = static_cast<sf_count_t>(std::min(kBlock, samples.size() - at));
            if (sf_writef_float(file, samples.data() + at, count) != count) {
                ADD_FAILURE() << name << ": " << sf_strerror(file);
                break;
            }
        }
        sf_close(file);
        files_.push_back({path, true, offeredByTheDialog(name)});
    }
    void bytes(const std::string& name, const std::string& content, bool isAudio) {
        std::ofstream(folder_ / name, std::ios::binary) << content;
        files_.push_back({folder_ / name, isAudio, offeredByTheDialog(name)});
    }
    void copied(const std::string& fixture, const std::string& name, bool isAudio) {
        fs::copy_file(tvtest::fixturePath(fixture), folder_ / name, fs::copy_options::overwrite_existing);
        files_.push_back({folder_ / name, isAudio, offeredByTheDialog(name)});
    }
    static bool offeredByTheDialog(const std::string& name) {
        return !name.starts_with(".") && !name.ends_with(".txt") && !name.ends_with(".webm");
    }

    static constexpr int kPieceSeconds = 50;

    fs::path folder_;
    std::vector<ImportFile> files_;
    int longestPieces_ = 0;
};

class Walker {
public:
    Walker(unsigned long long seed, apptest::X11Desktop& desktop, apptest::AccessibleView& view,
           apptest::RunningApplication& app, const apptest::UserHome& home, const UserFiles& files)
        : draw_(seed), desktop_(desktop), view_(view), app_(app), home_(home), files_(files),
          windows_(desktop.display()), pid_(app.pid()) {}

    ::testing::AssertionResult start() {
        if (auto shown = apptest::waitForMainWindow(windows_, pid_, window_); !shown) return shown;
        if (auto ready = view_.waitForText(pid_, "Try sample"); !ready) return ready;
        page_ = "Transcribe";
        baseline_ = workFiles();
        // The cache folder whole: Ombrisonic/Temporary comes with its first use.
        activity_ = std::make_unique<apptest::FileActivity>(
            std::vector<fs::path>{home_.cacheFolder(), home_.runtimeFolder()});
        if (!activity_->ready()) return ::testing::AssertionFailure() << "no watch on the temporary folders";
        return checks("at start");
    }

    Step drawStep() { return static_cast<Step>(draw_() % static_cast<int>(Step::count)); }

    ::testing::AssertionResult take(Step step) {
        switch (step) {
            case Step::section: return openSection(kSections[draw_() % std::size(kSections)]);
            case Step::importByDialog: {
                const ImportFile* file = &files_.all()[draw_() % files_.all().size()];
                while (file->folder) file = &files_.all()[draw_() % files_.all().size()];
                return importByDialog(*file);
            }
            case Step::importByDrop: return importByDrop(files_.all()[draw_() % files_.all().size()]);
            case Step::trySample: return trySample();
            case Step::dictationKey: return dictationKey();
            case Step::cancel: return cancel();
            case Step::notes: return visitNotes();
            case Step::recordNote: return recordNote();
            case Step::theme: return changeTheme(kThemes[draw_() % std::size(kThemes)]);
            case Step::windowSize: {
                // One in three down to the smallest the window allows.
                const bool smallest = draw_() % 3 == 0;
                const int width = smallest ? 1 : 400 + static_cast<int>(draw_() % (kScreenWidth - 400));
                const int height = smallest ? 1 : 300 + static_cast<int>(draw_() % (kScreenHeight - 300));
                return resize(width, height);
            }
            case Step::count: break;
        }
        return ::testing::AssertionFailure() << "no such step";
    }

    // What holds after every step, whatever it was.
    ::testing::AssertionResult checks(const std::string& when) {
        const auto items = view_.shown(pid_);
        for (const auto& item : items) {
            for (const char* internal : kInternalWords) {
                if (item.name.find(internal) != std::string::npos) {
                    return ::testing::AssertionFailure() << "an internal text on screen " << when << ": " << item.name;
                }
            }
        }
        if (auto fits = nothingWiderThanTheWindow(when); !fits) return fits;
        if (page_ == "Notes") {
            if (auto own = notesShowsOnlyItsOwn(when); !own) return own;
            if (noteUnsaved_) {
                if (auto kept = waitUntil([&] { return !textHolding(kNoteWords).empty(); }, kStepDeadline,
                                          "the unsaved note on Notes " + when, [&] { return view_.describe(pid_); });
                    !kept) {
                    return kept;
                }
            }
        }
        if (page_ == "Transcribe" && noteSaid_) {
            for (const auto& item : items) {
                if (lowered(item.name).find(kNoteWords) != std::string::npos) {
                    return ::testing::AssertionFailure() << "Transcribe shows the note's \"" << item.name << "\" "
                                                         << when << "\n" << view_.describe(pid_);
                }
            }
        }
        if (page_ == "Transcribe" && idleOnTranscribe()) {
            // No dialog, menu, status panel or banner of the work is left once
            // it has ended; a notice (a recording too short) goes after its few seconds.
            // The page and the panel are read one after the other: work that
            // began between the two looks shows its panel on a page still "Ready".
            if (auto gone = waitUntil(
                    [&] {
                        return !idleOnTranscribe() || (windows_.dialogWindow(pid_) == 0 && windows_.popupMenu(pid_) == 0 &&
                                                       !view_.shows(pid_, "Transcribing…") && !busyBannerShown());
                    },
                    kStepDeadline, "the panels to go with their work " + when, [&] { return view_.describe(pid_); });
                !gone) {
                return gone;
            }
            if (auto left = noWorkFilesLeft(when); !left) return left;
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult waitForIdle() {
        if (auto there = openSection("Transcribe"); !there) return there;
        return waitUntil([&] { return idleOnTranscribe(); }, std::chrono::minutes(5), "the work to end",
                         [&] { return view_.describe(pid_); });
    }

    int cancels() const { return cancels_; }
    int refusals() const { return refusals_; }
    int drops() const { return drops_; }
    int notesSaved() const { return notesSaved_; }

private:
    bool idleOnTranscribe() {
        const auto items = view_.shown(pid_);
        bool ready = false;
        for (const auto& item : items) {
            if (item.name == kBusyText || item.name == kCancellingText) return false;
            // After a failure the page stays idle with what needs seeing.
            ready = ready || item.name == "Ready" || item.name == "Needs attention";
        }
        return ready;
    }

    // A floating panel of ours taller than one line of text: a status panel with a reason.
    bool reasonPanelShown() {
        for (const unsigned long panel : windows_.floatingPanels(pid_)) {
            if (windows_.viewable(panel) && windows_.geometry(panel).height > kOneLineStatusHeight) return true;
        }
        return false;
    }

    // A banner saying the import waits on other work: it goes once that work has ended.
    bool busyBannerShown() {
        for (const auto& item : view_.shown(pid_)) {
            if (item.name.find("was not transcribed: another file is being transcribed") != std::string::npos ||
                item.name.find("was not transcribed: a dictation is under way") != std::string::npos ||
                item.name.find("was not transcribed: a note is being") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    void tap(int key) {
        desktop_.key(key, true);
        desktop_.key(key, false);
    }

    ::testing::AssertionResult pressShown(const std::string& name) {
        if (auto shows = view_.waitForText(pid_, name, kStepDeadline); !shows) return shows;
        return view_.press(pid_, name);
    }

    bool labelShown(const std::string& name) {
        for (const auto& item : view_.shown(pid_)) {
            if (item.name == name && item.role != "push button") return true;
        }
        return false;
    }

    ::testing::AssertionResult openSection(const std::string& name) {
        // The tools are a group the sidebar shows when asked for (it stays
        // as the user left it through a theme change).
        if (!view_.shows(pid_, name) && view_.shows(pid_, "Tools")) {
            if (auto pressed = view_.press(pid_, "Tools"); !pressed) return pressed;
        }
        const auto before = view_.shown(pid_);
        if (auto pressed = pressShown(name); !pressed) return pressed;
        // Answered: the page's heading shows (About's and Home's are their
        // own words), or the page was already open.
        if (auto shown = waitUntil(
                [&] { return name == page_ || labelShown(name) || (name != "Notes" && view_.shown(pid_) != before); },
                kStepDeadline, "the " + name + " page", [&] { return view_.describe(pid_); });
            !shown) {
            return shown;
        }
        page_ = name;
        return ::testing::AssertionSuccess();
    }

    // Banners of earlier answers go first, so that a new one is seen as new.
    ::testing::AssertionResult closeBanners() {
        for (int i = 0; i < 4 && view_.shows(pid_, "Close"); ++i) {
            const std::size_t before = view_.shown(pid_).size();
            if (auto pressed = view_.press(pid_, "Close"); !pressed) {
                // A banner of work that ended between the look and the press has gone by itself.
                if (!view_.shows(pid_, "Close")) break;
                return pressed;
            }
            if (auto gone = waitUntil([&] { return view_.shown(pid_).size() != before; }, kStepDeadline,
                                      "the banner to close");
                !gone) {
                return gone;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Where a file is imported: Transcribe, with no banner left from before.
    ::testing::AssertionResult onTranscribeWithoutBanners() {
        if (page_ != "Transcribe") {
            if (auto there = openSection("Transcribe"); !there) return there;
        }
        return closeBanners();
    }

    // The page shows other than `before` (`same`: the file just transcribed
    // again, which leaves it as it was, nothing else to see).
    // The page changed, or it already showed the answer: the same file
    // again, or (`transcriptOf`) an idle page with that file's transcript.
    ::testing::AssertionResult pageAnswered(const std::vector<apptest::ShownItem>& before, bool same,
                                            const std::string& what, const ImportFile* transcriptOf) {
        return waitUntil(
            [&] {
                return same || view_.shown(pid_) != before || (transcriptOf && showsTranscriptOf(*transcriptOf));
            },
            kStepDeadline, "an answer to " + what, [&] { return view_.describe(pid_); });
    }

    // A start the busy work refused (its "not started" line logged): the refusal gives the work as its reason.
    ::testing::AssertionResult refusedForTheWork(const std::string& what) {
        ++refusals_;
        const std::string line = app_.lastLogLine("dictation: not started: ");
        if (line.find("transcribed") == std::string::npos && line.find("cancel") == std::string::npos) {
            return ::testing::AssertionFailure() << what << " refused without the work's reason: " << line;
        }
        return ::testing::AssertionSuccess();
    }

    // `refused`, when given, is set if the page is seen refusing it for other work.
    ::testing::AssertionResult importByDialog(const ImportFile& file, bool* refused = nullptr) {
        if (auto there = onTranscribeWithoutBanners(); !there) return there;
        const bool busy = !idleOnTranscribe();
        importTimes_ = std::string(" by the dialog, ") + (busy ? "busy" : "idle") + " at " + apptest::clockTime();
        const int copies = copiesMade();
        const auto before = view_.shown(pid_);
        if (auto pressed = view_.press(pid_, "Import audio"); !pressed) return pressed;
        if (auto dialog = waitUntil([&] { return windows_.dialogWindow(pid_) != 0 && view_.shows(pid_, "File name:"); },
                                    kStepDeadline, "the file dialog", [&] { return view_.describe(pid_); });
            !dialog) {
            return dialog;
        }
        if (auto typed = view_.setText(pid_, "File name:", file.path.string()); !typed) return typed;
        // The dialog lists only the formats the page reads, and no hidden
        // files: for those its Open does nothing, and the user leaves it by Escape.
        const ::testing::AssertionResult open = view_.press(pid_, "Open");
        const bool offered = file.offered || open;
        if (!open && file.offered) {
            return ::testing::AssertionFailure() << open.message() << " importing " << file.path.filename().string();
        }
        if (!offered) tap(kKeyEscape);
        if (auto closed = waitUntil([&] { return windows_.dialogWindow(pid_) == 0; }, kStepDeadline,
                                    "the file dialog to close", [&] { return view_.describe(pid_); });
            !closed) {
            return closed;
        }
        // Answered: the run shows, or a banner says why not; a short file
        // may end between two looks, and then its transcript shows (the
        // same file again leaves the page as it was: nothing else to see).
        importTimes_ += ", its dialog closed at " + apptest::clockTime();
        if (!offered) return ::testing::AssertionSuccess();
        const bool same = file.path == lastTranscribed_;
        if (auto answered = pageAnswered(before, same, "the import of " + file.path.filename().string(), &file);
            !answered) {
            return answered;
        }
        importTimes_ += std::string(", answered") + (same ? " (the same file)" : "") + " at " + apptest::clockTime();
        if (busy && !file.audio) return ::testing::AssertionSuccess();
        bool taken = !busy;
        if (busy) {
            // A busy page refuses with the reason on a banner, which goes
            // with the work it tells of; or that work ended while the dialog
            // was open, and the page took the file: its copy is made.
            if (auto said = waitUntil(
                    [&] {
                        if (copiesMade() > copies) return taken = true;
                        return view_.shows(pid_, "Close") || idleOnTranscribe() || view_.shows(pid_, kCancellingText);
                    },
                    kStepDeadline, "the busy page's answer to the import of " + file.path.filename().string(),
                    [&] { return view_.describe(pid_); });
                !said) {
                return said;
            }
        }
        if (refused && busyBannerShown()) *refused = true;
        if (file.audio && taken) started(file.path);
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult trySample() {
        if (page_ != "Transcribe") {
            if (auto there = openSection("Transcribe"); !there) return there;
        }
        if (auto closed = closeBanners(); !closed) return closed;
        const auto before = view_.shown(pid_);
        if (auto pressed = view_.press(pid_, "Try sample"); !pressed) return pressed;
        const bool same = lastTranscribed_ == "sample";
        started("sample");
        return waitUntil([&] { return view_.shown(pid_) != before || same; }, kStepDeadline, "an answer to Try sample",
                         [&] { return view_.describe(pid_); });
    }

    ::testing::AssertionResult dictationKey() {
        // One in two mid-import: the long file first when nothing runs.
        if (draw_() % 2 == 0) {
            if (page_ != "Transcribe") {
                if (auto there = openSection("Transcribe"); !there) return there;
            }
            if (idleOnTranscribe()) {
                if (auto started = startLongest(); !started) return started;
            }
        }
        const int refused = app_.logCount("dictation: not started: ");
        const int started = app_.recordingsStarted();
        const int finished = app_.finishedDictations();
        app_.tap(apptest::UserKey::rightCtrl());
        if (auto answered = waitUntil(
                [&] { return app_.logCount("dictation: not started: ") > refused || app_.recordingsStarted() > started; },
                kStepDeadline, "an answer to the dictation key", [&] { return app_.log(); });
            !answered) {
            return answered;
        }
        if (app_.logCount("dictation: not started: ") > refused) {
            if (auto reason = refusedForTheWork("the key"); !reason) return reason;
            // Told on screen, in the application's own status panel (a desktop
            // may run no notification server): the reason and its way out take
            // more than the one line of "Transcribing…".
            // The panel goes with the work it tells of: its end is the answer then.
            const int cancelled = app_.logCount("cancelled");
            return waitUntil(
                [&] {
                    return reasonPanelShown() || app_.finishedDictations() > finished ||
                           app_.logCount("cancelled") > cancelled;
                },
                kStepDeadline,
                             "the refused key's reason on screen", [&] { return view_.describe(pid_); });
        }
        // Its recording, too short to hear anything, ends on its own.
        return waitUntil([&] { return app_.finishedDictations() > finished; }, kStepDeadline, "the dictation to end",
                         [&] { return app_.log(); });
    }

    ::testing::AssertionResult cancel() {
        if (page_ != "Transcribe") {
            if (auto there = openSection("Transcribe"); !there) return there;
        }
        // Nothing to cancel: the long file first, then Cancel at a drawn
        // moment of it: at once, in its conversion, or in its transcription
        // (its last piece included).
        if (idleOnTranscribe()) {
            const std::string lookedAt = apptest::clockTime();
            takeFileEvents();
            const int copies = copiesMade();
            bool refused = false;
            if (auto started = startLongest(&refused); !started) return started;
            const std::string answeredClock = apptest::clockTime();
            // The run shows from its copy on. Work that began between the
            // look and the import (another step's) has it refused: the
            // banner says so and goes with that work, and that work is what
            // there is to cancel.
            // Each look at the page comes between two gatherings of the file
            // events, so what the files saw is told apart from what the page
            // said: a piece written or read between two looks that both found
            // the page idle was the file transcribed under "Ready" (a run of
            // this file lasts far longer than the time between two looks).
            const auto answeredAt = std::chrono::steady_clock::now();
            const auto since = [&] {
                return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - answeredAt)
                                          .count()) +
                       " ms";
            };
            copiesMade();  // gathers the file events so far into pending_
            std::size_t afterLook = pending_.size();
            // The walk's own import may return late (a look at the closing
            // dialog waiting on its going widgets): the run may then have come
            // and gone before the first look, all its pieces written before it
            // and its transcript shown. Nothing is left to cancel then.
            int writtenBefore = 0;
            for (std::size_t i = 0; i < afterLook; ++i) {
                if (isPiece(pending_[i].path) && pending_[i].kind == apptest::FileEvent::Kind::created) ++writtenBefore;
            }
            const bool cameAndWent = !refused && copiesMade() > copies && writtenBefore >= files_.longestPieces();
            bool idleBefore = false;
            int looks = 0, pieceEvents = 0;
            std::chrono::milliseconds longestLook{0};
            std::string firstLook, firstPiece, lastPiece, underReady;
            if (auto running = waitUntil(
                    [&] {
                        copiesMade();  // gathers the file events since the last look
                        bool piecesBetween = false;
                        for (std::size_t i = afterLook; i < pending_.size(); ++i) {
                            if (!isPiece(pending_[i].path)) continue;
                            piecesBetween = true;
                            if (pieceEvents++ == 0) firstPiece = since();
                            lastPiece = since();
                        }
                        const auto lookStart = std::chrono::steady_clock::now();
                        const bool busy = view_.shows(pid_, kBusyText);
                        if (looks++ == 0) firstLook = since();
                        refused = refused || busyBannerShown();
                        const bool idle = !busy && idleOnTranscribe();
                        longestLook = std::max(longestLook, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                std::chrono::steady_clock::now() - lookStart));
                        if (idle && idleBefore && piecesBetween && underReady.empty()) {
                            underReady = "a piece of the file written or read between two looks at the page, both "
                                         "\"Ready\" (" + since() + " after the import was answered)";
                        }
                        idleBefore = idle;
                        copiesMade();
                        afterLook = pending_.size();
                        if (looks == 1 && idle && cameAndWent && showsTranscriptOf(files_.longest())) return true;
                        return busy || !underReady.empty() || (refused && idle);
                    },
                    kStepDeadline, "the long file's run",
                    [&] {
                        return view_.describe(pid_) + "\nimport copies made since the look: " +
                               std::to_string(copiesMade() - copies) + (refused ? ", refused" : "") + "; " +
                               std::to_string(looks) + " looks (the longest " +
                               std::to_string(longestLook.count()) + " ms), the first " + firstLook +
                               " after the import was answered; " + std::to_string(pieceEvents) +
                               " piece writes and reads seen between looks" +
                               (pieceEvents ? ", from " + firstPiece + " to " + lastPiece : std::string()) +
                               "; idle at " + lookedAt + ", the import" + importTimes_ + ", answered at " + answeredClock;
                    });
                !running) {
                return running;
            }
            if (!underReady.empty()) {
                return ::testing::AssertionFailure() << "the page said it was idle while the file was transcribed: "
                                                     << underReady << "\n" << view_.describe(pid_) << app_.log();
            }
            if (!view_.shows(pid_, kBusyText)) return ::testing::AssertionSuccess();
            // A drawn number of pieces written (its conversion), or of
            // pieces read after all were written (its transcription, up to
            // the last piece): a piece is opened once to be written and
            // again to be read.
            const int pieces = files_.longestPieces() + 1;
            const int moment = static_cast<int>(draw_() % static_cast<unsigned>(2 * pieces + 1));
            std::map<fs::path, int> opens;
            int written = 0, read = 0;
            if (auto reached = waitUntil(
                    [&] {
                        for (const auto& event : takeFileEvents()) {
                            if (!isPiece(event.path)) continue;
                            if (event.kind == apptest::FileEvent::Kind::created) ++written;
                            if (event.kind == apptest::FileEvent::Kind::opened && ++opens[event.path] == 2) ++read;
                        }
                        const bool there = moment <= pieces ? written >= moment : read >= moment - pieces;
                        return there || idleOnTranscribe();
                    },
                    kStepDeadline, "the long file's pieces",
                    [&] {
                        return view_.describe(pid_) + "\n" + std::to_string(written) + " pieces written, " +
                               std::to_string(read) + " read, waiting for " + std::to_string(moment);
                    });
                !reached) {
                return reached;
            }
        }
        if (!view_.shows(pid_, kBusyText) || !view_.shows(pid_, "Cancel")) return ::testing::AssertionSuccess();
        const int stored = storedFileTranscripts();
        if (auto pressed = view_.press(pid_, "Cancel"); !pressed) {
            // The run ended between the look and the press.
            if (idleOnTranscribe()) return ::testing::AssertionSuccess();
            return pressed;
        }
        ++cancels_;
        // Answered at once: "Cancelling…", or the work already gone.
        bool cancelling = false;
        if (auto answered = waitUntil(
                [&] { return (cancelling = view_.shows(pid_, kCancellingText)) || idleOnTranscribe(); },
                kStepDeadline, "an answer to Cancel", [&] { return view_.describe(pid_); });
            !answered) {
            return answered;
        }
        // The stop was asked before the page said so: what the files see from
        // here on is work done after it.
        takeFileEvents();
        // "Ready" only once the work has stopped and its files have gone.
        if (auto ended = waitUntil([&] { return idleOnTranscribe(); }, kStepDeadline, "the cancelled work to end",
                                   [&] { return view_.describe(pid_); });
            !ended) {
            return ended;
        }
        // A cancelled run's transcript is dropped: the page keeps the one
        // before it. Gone at once, the run may have ended first and shows its own.
        lastTranscribed_ = cancelling ? transcribedBefore_ : fs::path();
        // However little was left (a Cancel in the last piece lets that
        // piece end), what it made is not kept: no transcript of it stored.
        if (cancelling && storedFileTranscripts() != stored) {
            return ::testing::AssertionFailure() << "a file's transcript stored after Cancel had been answered \""
                                                 << kCancellingText << "\" (" << stored << " before, "
                                                 << storedFileTranscripts() << " after)\n" << app_.log();
        }
        // Its copy and pieces went before the page said so.
        if (auto left = noWorkFilesLeft("once the page said \"Ready\" after Cancel"); !left) return left;
        // No work of it runs on: the process settles to an idle window's
        // cost, and no temporary file comes while it does.
        const std::set<std::string> before = workFiles();
        if (auto settled = apptest::waitForProcessorToSettle(pid_, kSettleWindow, kSettledSeconds, kSettleDeadline,
                                                             [&] { return app_.log(); });
            !settled) {
            return ::testing::AssertionFailure() << "after Cancel: " << settled.message();
        }
        for (const std::string& name : workFiles()) {
            if (!before.count(name) && !baseline_.count(name)) {
                return ::testing::AssertionFailure() << name << " written after Cancel, once the page said \"Ready\"";
            }
        }
        if (auto stopped = nothingAfterTheStop(takeFileEvents()); !stopped) return stopped;
        return noWorkFilesLeft("after Cancel");
    }

    // The page, idle, shows a transcript as long as `file` ("m:ss"): a run of
    // it, which the walk may not know of (an import it took for refused, as
    // the page was busy, that came just after the work had ended).
    bool showsTranscriptOf(const ImportFile& file) {
        if (!file.audio || !idleOnTranscribe()) return false;
        const auto seconds = static_cast<long>(talvero::audioFileDuration(file.path));
        if (seconds <= 0) return false;
        const std::string tens = seconds % 60 < 10 ? "0" : "";
        return labelShown(std::to_string(seconds / 60) + ":" + tens + std::to_string(seconds % 60));
    }

    // A run of `file` began: its transcript replaces the page's once it ends.
    void started(const fs::path& file) {
        transcribedBefore_ = lastTranscribed_;
        lastTranscribed_ = file;
    }

    static bool isPiece(const fs::path& path) {
        return path.filename().string().starts_with(talvero::chunkFilePrefix);
    }

    // The file events since the last call; the copies of imports among them are counted as they pass.
    std::vector<apptest::FileEvent> fileEvents() {
        std::vector<apptest::FileEvent> events = activity_->take();
        for (const auto& event : events) {
            const std::string name = event.path.filename().string();
            if (event.kind == apptest::FileEvent::Kind::created &&
                (name.starts_with("talvero-import-") || name.starts_with("talvero-drop-"))) {
                ++copiesMade_;
            }
        }
        return events;
    }
    // The copies imports have made so far: one is made for each import the page takes.
    int copiesMade() {
        const std::vector<apptest::FileEvent> more = fileEvents();
        pending_.insert(pending_.end(), more.begin(), more.end());
        return copiesMade_;
    }
    std::vector<apptest::FileEvent> takeFileEvents() {
        std::vector<apptest::FileEvent> events = std::exchange(pending_, {});
        std::vector<apptest::FileEvent> more = fileEvents();
        events.insert(events.end(), more.begin(), more.end());
        return events;
    }

    // The file transcripts in the store, read as another program reads it while the application runs.
    int storedFileTranscripts() const {
        const fs::path file = home_.dataFolder() / "Talvero Vurer" / "Vurer.store";
        sqlite3* db = nullptr;
        int count = -1;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM TranscriptRecord WHERE sourceRaw = 'file'", -1, &statement,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                count = sqlite3_column_int(statement, 0);
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return count;
    }

    // However little of the file was left, the stop holds its work to the
    // piece under way as it came: at most one piece written or read after
    // it (a conversion going on writes the rest, a transcription reads them),
    // and no other temporary file made. A poll of the folders would miss a
    // piece made and removed between two looks.
    ::testing::AssertionResult nothingAfterTheStop(const std::vector<apptest::FileEvent>& events) {
        std::set<std::string> pieces;
        for (const auto& event : events) {
            const std::string name = event.path.filename().string();
            if (isPiece(event.path)) {
                pieces.insert(name);
            } else if (event.kind == apptest::FileEvent::Kind::created && name.starts_with("talvero-")) {
                return ::testing::AssertionFailure() << event.path.string() << " made after Cancel had been answered";
            }
        }
        if (pieces.size() > 1) {
            std::string names;
            for (const auto& name : pieces) names += "\n  " + name;
            return ::testing::AssertionFailure() << pieces.size() << " pieces written or read after Cancel had been "
                                                 << "answered \"" << kCancellingText << "\":" << names << "\n"
                                                 << app_.log();
        }
        return ::testing::AssertionSuccess();
    }

    // The long file, by the dialog or dropped.
    // `refused`, when given, is set once the page is seen refusing it.
    ::testing::AssertionResult startLongest(bool* refused = nullptr) {
        return draw_() % 2 == 0 ? importByDialog(files_.longest(), refused) : importByDrop(files_.longest(), refused);
    }

    // Dragged from another program and dropped on the page, as from a file manager.
    ::testing::AssertionResult importByDrop(const ImportFile& file, bool* refused = nullptr) {
        if (auto there = onTranscribeWithoutBanners(); !there) return there;
        const bool busy = !idleOnTranscribe();
        importTimes_ = std::string(" by a drop, ") + (busy ? "busy" : "idle") + " at " + apptest::clockTime();
        const auto before = view_.shown(pid_);
        // Over the page, right of the sidebar, whatever the window's size.
        const apptest::Rect frame = windows_.geometry(window_);
        const int x = frame.x + frame.width * 3 / 4;
        const int y = frame.y + frame.height / 2;
        apptest::DropAnswer answer;
        if (auto dropped = apptest::dropFiles(desktop_.display(), window_, x, y, {file.path}, answer); !dropped) {
            return ::testing::AssertionFailure() << dropped.message() << " dropping " << file.path.filename().string();
        }
        ++drops_;
        importTimes_ +=
            std::string(", dropped (") + (answer.acceptedDrop ? "taken" : "refused") + ") at " + apptest::clockTime();
        if (refused) *refused = !answer.acceptedDrop;
        // The page takes a drag of any file, to answer it.
        if (!answer.acceptedPosition) {
            return ::testing::AssertionFailure() << "the page refused the drag of " << file.path.filename().string()
                                                 << " at " << x << "," << y << " of " << frame.text();
        }
        // Answered as by the dialog: the run shows, or a banner says why not.
        const bool same = file.path == lastTranscribed_ && answer.acceptedDrop;
        if (auto answered = pageAnswered(before, same, "the drop of " + file.path.filename().string(),
                                         answer.acceptedDrop ? &file : nullptr);
            !answered) {
            return answered;
        }
        if (!answer.acceptedDrop || !file.audio) {
            // Refused at the drop, or by its copy or its run (a folder, an
            // empty file): the reason stays on a banner; but that of a busy
            // page, which goes with the work it tells of. What is not named
            // as audio is refused as such, busy or not.
            const std::string extension = file.path.extension().string();
            const bool namedAsAudio = file.folder || (extension != ".txt" && extension != ".webm");
            bool busySeen = busy;
            if (auto said = waitUntil(
                    [&] {
                        if (view_.shows(pid_, "Close")) return true;
                        const bool idle = idleOnTranscribe();
                        busySeen = busySeen || !idle;
                        return namedAsAudio && busySeen && idle;
                    },
                    kStepDeadline, "the reason the drop of " + file.path.filename().string() + " was refused",
                    [&] { return view_.describe(pid_); });
                !said) {
                return said;
            }
        }
        if (file.audio && answer.acceptedDrop) started(file.path);
        return ::testing::AssertionSuccess();
    }

    // A note recorded on Notes and saved; while other work runs, the press is refused with its reason.
    ::testing::AssertionResult recordNote() {
        if (auto there = openSection("Notes"); !there) return there;
        if (auto shows = view_.waitForText(pid_, "Start recording", kStepDeadline); !shows) return shows;
        const int refused = app_.logCount("dictation: not started: ");
        const int started = app_.logCount("dictation: recording started");
        const int finished = app_.finishedDictations();
        app_.recordingMayStartNow();
        if (auto pressed = view_.press(pid_, "Start recording"); !pressed) return pressed;
        if (auto answered = waitUntil(
                [&] {
                    return app_.logCount("dictation: not started: ") > refused ||
                           app_.logCount("dictation: recording started") > started;
                },
                kStepDeadline, "an answer to the note's record button", [&] { return app_.log(); });
            !answered) {
            return answered;
        }
        if (app_.logCount("dictation: not started: ") > refused) return refusedForTheWork("the note's button");
        if (auto spoken = app_.speak(kNoteWords); !spoken) return spoken;
        if (auto pressed = pressShown("Stop and transcribe"); !pressed) return pressed;
        if (auto ended = waitUntil([&] { return app_.finishedDictations() > finished; }, kStepDeadline,
                                   "the note to be transcribed", [&] { return app_.log(); });
            !ended) {
            return ended;
        }
        if (auto shown = waitUntil([&] { return !textHolding(kNoteWords).empty(); }, kStepDeadline,
                                   "the note's transcript", [&] { return view_.describe(pid_); });
            !shown) {
            return shown;
        }
        noteSaid_ = true;
        for (const auto& item : view_.shown(pid_)) {
            if (isTimer(item.name)) noteTimes_.insert(item.name);
        }
        // One in three is left unsaved: it stays on Notes whatever other work ends meanwhile.
        noteUnsaved_ = draw_() % 3 == 0;
        if (noteUnsaved_) return ::testing::AssertionSuccess();
        const int untitled = countNamed(kUntitledNote);
        if (auto pressed = view_.press(pid_, "Save note"); !pressed) return pressed;
        if (auto saved = waitUntil(
                [&] {
                    return view_.shows(pid_, "Saved") ||
                           countNamed(kUntitledNote) > untitled;
                },
                kStepDeadline, "the note saved", [&] { return view_.describe(pid_); });
            !saved) {
            return saved;
        }
        ++notesSaved_;
        return ::testing::AssertionSuccess();
    }

    std::string textHolding(const std::string& words) {
        for (const auto& item : view_.shown(pid_)) {
            if (lowered(item.name).find(words) != std::string::npos) return item.name;
        }
        return {};
    }

    int countNamed(std::string_view name) {
        int count = 0;
        for (const auto& item : view_.shown(pid_)) count += item.name == name ? 1 : 0;
        return count;
    }

    static std::string lowered(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    // "mm:ss", as a recorder's timer shows it.
    static bool isTimer(const std::string& text) {
        return text.size() == 5 && std::isdigit(static_cast<unsigned char>(text[0])) &&
               std::isdigit(static_cast<unsigned char>(text[1])) && text[2] == ':' &&
               std::isdigit(static_cast<unsigned char>(text[3])) && std::isdigit(static_cast<unsigned char>(text[4]));
    }

    ::testing::AssertionResult visitNotes() {
        if (auto there = openSection("Notes"); !there) return there;
        return view_.waitForText(pid_, "Save note", kStepDeadline);
    }

    ::testing::AssertionResult changeTheme(const std::string& theme) {
        if (auto there = openSection("Settings"); !there) return there;
        return pressShown(theme);
    }

    ::testing::AssertionResult resize(int width, int height) {
        const apptest::Rect before = windows_.geometry(window_);
        const apptest::Rect smallest = windows_.minimumSize(window_).value_or(apptest::Rect{});
        windows_.resize(window_, width, height);
        // Answered: the window takes the size asked, the smallest it allows,
        // or grows as far as the screen lets it.
        const auto reached = [](int asked, int least, int from, int now, int screen) {
            const int target = std::max(asked, least);
            if (now == target || target == from) return true;
            return target > from && (now > from || target > screen - 150);
        };
        return waitUntil(
            [&] {
                const apptest::Rect now = windows_.geometry(window_);
                return reached(width, smallest.width, before.width, now.width, kScreenWidth) &&
                       reached(height, smallest.height, before.height, now.height, kScreenHeight) && settled(now);
            },
            kStepDeadline, "the window resized to " + std::to_string(width) + "x" + std::to_string(height),
            [&] {
                return "from " + before.text() + " now " + windows_.geometry(window_).text() + ", smallest " +
                       smallest.text();
            });
    }

    // The geometry holds the same over two looks with a round trip between:
    // the window manager has answered the request.
    bool settled(const apptest::Rect& now) {
        view_.shown(pid_);
        const apptest::Rect again = windows_.geometry(window_);
        return same(again, now);
    }

    static bool same(const apptest::Rect& a, const apptest::Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }

    ::testing::AssertionResult nothingWiderThanTheWindow(const std::string& when) {
        const apptest::Rect frame = windows_.geometry(window_);
        if (frame.width <= 0) return ::testing::AssertionSuccess();
        for (const auto& [item, box] : view_.shownBoxes(pid_, kWindowTitle)) {
            if (box.width <= 0 || box.height <= 0) continue;
            if (box.x < frame.x - 1 || box.x + box.width > frame.x + frame.width + 1) {
                return ::testing::AssertionFailure()
                       << item.role << " \"" << item.name << "\" at x " << box.x << " width " << box.width
                       << " past the window " << frame.text() << " on " << page_ << " " << when;
            }
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult notesShowsOnlyItsOwn(const std::string& when) {
        for (const auto& item : view_.shown(pid_)) {
            const bool transcript = item.name.find("Hello") != std::string::npos ||
                                    item.name.find("Good morning") != std::string::npos ||
                                    item.name.ends_with(" words \u00B7 editable \u00B7 raw kept");
            // A timer of another page's run (a file's length): the note's own are its.
            const bool timer = isTimer(item.name) && item.name != "00:00" && !noteTimes_.count(item.name);
            if (transcript || timer) {
                return ::testing::AssertionFailure() << "Notes shows \"" << item.name << "\" " << when << "\n"
                                                     << view_.describe(pid_);
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The files in the application's temporary folders: on disk (copies,
    // pieces), and its own in the runtime folder (recordings, previews).
    std::set<std::string> workFiles() const {
        std::set<std::string> names;
        std::error_code error;
        const fs::path root = home_.cacheFolder() / "Ombrisonic" / "Temporary";
        for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error)) names.insert(it->path().lexically_relative(root).string());
        }
        const fs::path runtime = home_.runtimeFolder();
        for (fs::directory_iterator it(runtime, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (it->is_regular_file(error) && name.starts_with("talvero-")) names.insert("run/" + name);
        }
        return names;
    }

    ::testing::AssertionResult noWorkFilesLeft(const std::string& when) {
        for (const std::string& name : workFiles()) {
            if (!baseline_.count(name)) return ::testing::AssertionFailure() << name << " left " << when;
        }
        return ::testing::AssertionSuccess();
    }

    std::mt19937_64 draw_;
    apptest::X11Desktop& desktop_;
    apptest::AccessibleView& view_;
    apptest::RunningApplication& app_;
    const apptest::UserHome& home_;
    const UserFiles& files_;
    apptest::X11Windows windows_;
    pid_t pid_;
    unsigned long window_ = 0;
    std::string page_;
    fs::path lastTranscribed_;
    fs::path transcribedBefore_;  // what the page showed before the last run began
    std::set<std::string> baseline_;
    std::unique_ptr<apptest::FileActivity> activity_;
    std::vector<apptest::FileEvent> pending_;  // taken from the watch, not yet by a step
    int copiesMade_ = 0;
    std::string importTimes_;  // when the last import's parts were seen, for a failure to tell
    bool noteSaid_ = false;
    bool noteUnsaved_ = false;  // the last note was left unsaved on Notes
    std::set<std::string> noteTimes_;
    int cancels_ = 0;
    int refusals_ = 0;
    int drops_ = 0;
    int notesSaved_ = 0;
};

TEST(BusyWalkOnX11, EveryActionIsAnsweredCancelEndsItsWorkAndEachPageShowsItsOwn) {
    const auto firstSeed = apptest::walkVariable("TV_BUSY_X11_WALK_SEED", std::random_device{}());
    const auto count = apptest::walkVariable("TV_BUSY_X11_WALK_COUNT", 1);
    const int steps = static_cast<int>(apptest::walkVariable("TV_BUSY_X11_WALK_STEPS", 12));
    int taken = 0, cancels = 0, refusals = 0, drops = 0, notes = 0;
    for (unsigned long long seed = firstSeed; seed < firstSeed + count; ++seed) {
        SCOPED_TRACE("TV_BUSY_X11_WALK_SEED=" + std::to_string(seed) + " TV_BUSY_X11_WALK_COUNT=1 TV_BUSY_X11_WALK_STEPS=" +
                     std::to_string(steps));
        apptest::X11Session session(
            {.desktop = {.screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                         .windowManager = true},
             .screenReader = true});
        ASSERT_TRUE(session.ready());
        const UserFiles files(session.home().home() / "Audio");
        ASSERT_TRUE(session.start({.arguments = {"--section", "transcribe"}}));
        apptest::RunningApplication& app = session.app();
        Walker walker(seed, session.desktop(), session.view(), app, session.home(), files);
        ASSERT_TRUE(walker.start());
        ASSERT_TRUE(apptest::walkSteps(walker, steps, kStepNames, "busy walk", seed,
                                       [&](const std::string& when) { return walker.checks(when); }, taken));
        // The last work ends, and leaves nothing behind.
        ASSERT_TRUE(walker.waitForIdle());
        ASSERT_TRUE(walker.checks("at the end"));
        cancels += walker.cancels();
        refusals += walker.refusals();
        drops += walker.drops();
        notes += walker.notesSaved();
        app.signal(SIGTERM);
        ASSERT_TRUE(app.waitForExit());
    }
    std::printf("busy walk on X11: %d steps passed (%d cancels, %d drops, %d notes saved, %d refused dictations) from "
                "seed %llu over %llu walks\n",
                taken, cancels, drops, notes, refusals, firstSeed, count);
}

}  // namespace
