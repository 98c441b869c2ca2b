#pragma once
// The permissions the application depends on, as observable state for the
// user interface: the microphone (the sound server lets us record), the
// permission to send keys (typing, global Fn shortcuts, the selection) and the
// calendar files. Re-read on request; observers hear only real changes.
// Main thread only.

#include "platform/observe/Observable.h"
#include "talvero/TimerScheduler.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform::audio {
enum class CaptureAccess;
}

namespace talvero {

class PermissionsCenter {
public:
    // notDetermined: no sound server answers (one may start later); noInput:
    // the server answers but has nothing to record from; notAnswering: a server
    // took the question and gave no answer in time (stopped or stuck); silent:
    // the server has an input, but no audio came from it when a check listened
    // or a recording started (until one hears it, the server answers otherwise,
    // or a recording would take another source); notLinked: the server
    // answers and has an input, but connects no recording to it (its session
    // manager is not running).
    enum class MicrophoneState { notDetermined, granted, denied, noInput, notAnswering, silent, notLinked };

    // How this desktop lets the application send keys (typing, commands,
    // Right Ctrl), which decides what the pages say it needs.
    enum class KeyAccess {
        keyEvents,      // X11: the X server takes them; nothing to grant
        desktopPortal,  // Wayland: the desktop portal's remote keyboard, which the user allows
        none,           // neither: text is only copied
    };

    // When the desktop lets this application set the clipboard.
    enum class ClipboardReach {
        always,       // X11, or a Wayland compositor with data-control (KWin, wlroots)
        whileInFront, // other Wayland compositors (weston, Mutter): only while a window of ours has the keyboard
    };

    // Calendar statuses as stored in `calendar` (raw values kept for readers).
    static constexpr int calendarNotDetermined = 0;
    static constexpr int calendarRestricted = 1;
    static constexpr int calendarDenied = 2;
    static constexpr int calendarFullAccess = 3;
    static constexpr int calendarWriteOnly = 4;

    // The two settings addresses the pages open.
    static constexpr std::string_view microphoneSettingsAddress =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";
    static constexpr std::string_view calendarSettingsAddress =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Calendars";

    // The capture source's answer: its access and, when it did not grant,
    // the sound server's own reason (may be empty).
    // `source`: the name of the source a start would record from (empty:
    // it cannot be told).
    struct CaptureAnswer {
        CaptureAnswer(platform::audio::CaptureAccess givenAccess, std::string givenFailure = {},
                      std::string givenSource = {})
            : access(givenAccess), failure(std::move(givenFailure)), source(std::move(givenSource)) {}
        platform::audio::CaptureAccess access;
        std::string failure;
        std::string source;
    };

    // What the desktop answers. Missing functions read as "not determined",
    // "not trusted", and open nothing.
    struct Services {
        // The capture source's access, asked of the sound server at each call
        // (any thread): asked on every refresh; asking again is how access
        // is requested (the sound server has no prompt).
        std::function<CaptureAnswer()> microphoneAccess;
        std::function<bool()> accessibilityTrusted;  // keys may be sent
        std::function<int()> calendarStatus;         // calendar* values
        std::function<void()> openSoundSettings;     // the desktop's sound settings; empty: it has none
        std::function<void()> chooseCalendarFiles;   // the calendar file chooser
        KeyAccess keyAccess = KeyAccess::keyEvents;
        ClipboardReach clipboardReach = ClipboardReach::always;
        // Where the sound server is asked, so a stuck one never holds the
        // main thread: a worker, the main thread's queue for the answer, and
        // the timers that bound the wait. Any unset: asked in place.
        std::function<void(std::function<void()>)> runInBackground = nullptr;
        std::function<void(std::function<void()>)> postToMain = nullptr;
        std::shared_ptr<TimerScheduler> timers = nullptr;
        // microphoneAccess, listening briefly to the source a start records
        // from (the user's checks); unset: the checks ask as microphoneAccess does.
        std::function<CaptureAnswer()> microphoneHearing = nullptr;
    };

    // How long a read may go unanswered before the places say so, and how
    // often a server that did not answer is asked again.
    static constexpr std::chrono::milliseconds answerWait{3000};
    static constexpr std::chrono::milliseconds askAgainEvery{1500};
    // How often a source found silent is listened to again (with a worker and
    // a way to listen): nothing else tells when its sound comes back, and it
    // is listened to only while the places say it sends none.
    static constexpr std::chrono::milliseconds listenAgainToSilenceEvery{5000};

    // The microphone as read once, with what the user reads when it cannot
    // be used: what is wrong here, the sound server's reason, and what to do.
    // `problem` is empty when access is granted.
    struct MicrophoneAnswer {
        MicrophoneState state = MicrophoneState::notDetermined;
        std::string problem;
        std::string source{};  // the source a start would record from; empty: cannot be told
        std::string heard{};   // what a listen that found no sound got, for the log
    };

    explicit PermissionsCenter(Services services);
    ~PermissionsCenter();
    PermissionsCenter(const PermissionsCenter&) = delete;
    PermissionsCenter& operator=(const PermissionsCenter&) = delete;

    platform::Observable<MicrophoneState> microphone{MicrophoneState::notDetermined};
    platform::Observable<bool> accessibility{false};
    platform::Observable<int> calendar{calendarNotDetermined};
    platform::Observable<std::string> localNetworkNote{std::string("Only needed when iPhone pairing ships.")};

    void setMicrophone(MicrophoneState state) {
        if (state == MicrophoneState::notAnswering) ++notAnsweringTold_;
        microphone.set(state);
    }
    // How many times the microphone was told not answering, repeats included:
    // a start that waited while it moved has been told the server is stuck.
    std::uint64_t notAnsweringTold() const { return notAnsweringTold_; }
    void setAccessibility(bool trusted) { accessibility.set(trusted); }
    void setCalendar(int status) { calendar.set(status); }

    KeyAccess keyAccess() const { return services_.keyAccess; }
    ClipboardReach clipboardReach() const { return services_.clipboardReach; }

    // Re-reads the microphone, then the key permission, then the calendar.
    // With a worker (see Services) the microphone keeps what it knew until
    // the server answers; past answerWait it is notAnswering, and the server
    // is asked again until it answers.
    void refreshStatuses();
    // The microphone's part of refreshStatuses.
    void refreshMicrophone();
    // Whether the microphone is read on a worker (refreshMicrophone returns at once).
    bool asksInBackground() const;
    // Re-reads the key permission and the calendar only: quick, while the
    // microphone asks the sound server (readMicrophone on a worker).
    void refreshDesktopStatuses();
    // The user's check: asks the sound server again and listens briefly to
    // the microphone (microphoneHearing), refreshes, and tells whether it is
    // granted (with a worker: what was known until the answer comes).
    bool requestMicrophoneAccess();
    // The microphone's part of it.
    void checkMicrophone();
    // A recording brought sound (its microphone is heard), or none came
    // (no audio, or only zeros). `source`: the one it recorded from (empty:
    // cannot be told); a source that a read since found a start would no
    // longer take is not what a recording would find, and tells nothing.
    void microphoneHeard(bool heard, const std::string& source = {});
    // A read made elsewhere (a start's) was given up before the server
    // answered: told not answering, and asked again until it answers.
    void questionUnanswered();
    // A read made elsewhere (a start's, an interruption's), told as a
    // refresh's answer is: a read that did not listen cannot clear `silent`
    // of the source a recording would still take.
    void readAnswered(MicrophoneState state) { readAnswered(MicrophoneAnswer{state, {}, {}}); }
    void readAnswered(const MicrophoneAnswer& answer);
    // Opens the pane for one of the two addresses above; any other text,
    // the empty one included, does nothing. Never runs a command.
    void openSettingsURL(std::string_view address) const;
    // Whether the desktop has sound settings to open (the microphone's address).
    bool canOpenSoundSettings() const { return static_cast<bool>(services_.openSoundSettings); }

    // Asks the capture source for access without touching the observed state
    // (safe on a worker as far as the service function is): the answer that
    // requestMicrophoneAccess would store.
    MicrophoneState readMicrophone() const;
    // The same read, with the words for a refusal.
    MicrophoneAnswer readMicrophoneAnswer() const;

    // The text for an access that is not granted; `reason` is the server's
    // own (may be empty); `soundSettings`: the desktop has a sound settings
    // program, else the way out names the commands every server has.
    static std::string microphoneProblem(platform::audio::CaptureAccess access, const std::string& reason,
                                         bool soundSettings);
    // The text for a server that took the question and gave no answer in time.
    static std::string notAnsweringProblem();
    // The text for a source that sent no audio when listened to.
    static std::string silentProblem(bool soundSettings);
    // The text for a server that connects no recording to its input.
    static std::string notLinkedProblem();
    // Where a microphone is turned on here: "in the sound settings", or
    // with the server's commands where no settings program is installed.
    static std::string microphoneSwitchPlace(bool soundSettings);

private:
    struct Asking;  // the read in flight, shared with its worker and timers

    static MicrophoneAnswer answerFor(const std::function<CaptureAnswer()>& access, bool soundSettings);
    void askMicrophone(bool hear);
    void microphoneAnswered(const MicrophoneAnswer& answer, bool heard);
    // What a read tells: a read that did not listen cannot clear `silent`
    // while a recording would take the source it was heard on.
    MicrophoneState afterRead(const MicrophoneAnswer& answer, bool heard);
    // Stores a read's answer, with the source a silent verdict belongs to.
    void tellRead(const MicrophoneAnswer& answer, bool heard);
    // While silent or not linked, a listen again after listenAgainToSilenceEvery.
    void listenAgainWhileSilent();

    Services services_;
    std::shared_ptr<Asking> asking_;
    std::string lastSource_;  // the source the last read found a start would take
    std::string silentOn_;    // the source found silent; empty: cannot be told
    std::uint64_t notAnsweringTold_ = 0;
};

}  // namespace talvero
