#include "talvero/PermissionsCenter.h"

#include "talvero/RecorderError.h"

#include "AppLog.h"

#include "platform/audio/AudioCapture.h"

#include <utility>

namespace talvero {

namespace {

std::string describeSource(const std::string& source) { return source.empty() ? "an unnamed source" : source; }

}  // namespace

// Main thread only, but held by the worker job and the timers, which find
// `owner` null once the center is gone.
struct PermissionsCenter::Asking {
    PermissionsCenter* owner = nullptr;
    bool inFlight = false;
    bool stale = false;       // asked again while in flight: its answer may predate a change
    bool unanswered = false;  // a read went past answerWait: ask until one answers
    bool hearing = false;     // the read in flight listens
    bool hearNext = false;    // the read after the one in flight listens (a check came meanwhile)
    TimerScheduler::TimerID bound = 0;
    TimerScheduler::TimerID again = 0;
    TimerScheduler::TimerID listenAgain = 0;  // a source found silent is listened to again
};

PermissionsCenter::PermissionsCenter(Services services)
    : services_(std::move(services)), asking_(std::make_shared<Asking>()) {
    asking_->owner = this;
}

PermissionsCenter::~PermissionsCenter() {
    asking_->owner = nullptr;
    if (services_.timers) {
        services_.timers->cancel(asking_->bound);
        services_.timers->cancel(asking_->again);
        services_.timers->cancel(asking_->listenAgain);
    }
}

bool PermissionsCenter::asksInBackground() const {
    return services_.runInBackground && services_.postToMain && services_.timers;
}

PermissionsCenter::MicrophoneState PermissionsCenter::readMicrophone() const { return readMicrophoneAnswer().state; }

PermissionsCenter::MicrophoneAnswer PermissionsCenter::readMicrophoneAnswer() const {
    return answerFor(services_.microphoneAccess, canOpenSoundSettings());
}

PermissionsCenter::MicrophoneAnswer PermissionsCenter::answerFor(const std::function<CaptureAnswer()>& access,
                                                                 bool soundSettings) {
    using platform::audio::CaptureAccess;
    if (!access) return {MicrophoneState::notDetermined, microphoneProblem(CaptureAccess::noServer, "", soundSettings)};
    const CaptureAnswer answer = access();
    switch (answer.access) {
    case CaptureAccess::granted: return {MicrophoneState::granted, "", answer.source};
    case CaptureAccess::noInput: return {MicrophoneState::noInput, microphoneProblem(answer.access, answer.failure, soundSettings)};
    case CaptureAccess::denied: return {MicrophoneState::denied, microphoneProblem(answer.access, answer.failure, soundSettings)};
    case CaptureAccess::notAnswering: return {MicrophoneState::notAnswering, notAnsweringProblem()};
    case CaptureAccess::silent:
        return {MicrophoneState::silent, silentProblem(soundSettings), answer.source, answer.failure};
    case CaptureAccess::notLinked: return {MicrophoneState::notLinked, notLinkedProblem(), answer.source, answer.failure};
    case CaptureAccess::noServer: break;
    }
    // No sound server answered: nothing is decided yet, it may start later.
    return {MicrophoneState::notDetermined, microphoneProblem(CaptureAccess::noServer, answer.failure, soundSettings)};
}

void PermissionsCenter::refreshMicrophone() { askMicrophone(false); }

void PermissionsCenter::checkMicrophone() { askMicrophone(true); }

PermissionsCenter::MicrophoneState PermissionsCenter::afterRead(const MicrophoneAnswer& answer, bool heard) {
    // The server grants a source that sends nothing as readily as one that
    // works; but the verdict is the source's: once a start would take
    // another one, the read tells.
    const bool sameSource = answer.source.empty() || silentOn_.empty() || answer.source == silentOn_;
    if (!heard && answer.state == MicrophoneState::granted && microphone.get() == MicrophoneState::silent &&
        sameSource) {
        return MicrophoneState::silent;
    }
    return answer.state;
}

void PermissionsCenter::tellRead(const MicrophoneAnswer& answer, bool heard) {
    if (!answer.source.empty()) lastSource_ = answer.source;
    const MicrophoneState state = afterRead(answer, heard);
    if (state == MicrophoneState::silent && answer.state == MicrophoneState::silent) {
        silentOn_ = answer.source;
        applog::info("microphone: no sound came when listening to " + describeSource(silentOn_) +
                     (answer.heard.empty() ? std::string() : ": " + answer.heard));
    } else if (heard && microphone.get() == MicrophoneState::silent && state == MicrophoneState::granted) {
        applog::info("microphone: heard " + describeSource(answer.source) + " again");
    }
    setMicrophone(state);
    listenAgainWhileSilent();
}

void PermissionsCenter::readAnswered(const MicrophoneAnswer& answer) { tellRead(answer, false); }

void PermissionsCenter::microphoneHeard(bool heard, const std::string& source) {
    // A recording's result comes at its end: a read since may have found
    // that a start would take another source, whose verdict it is not.
    if (!source.empty() && !lastSource_.empty() && source != lastSource_) {
        applog::info("microphone: a recording from " + source + " is not told, a start would now take " +
                     lastSource_);
        return;
    }
    const MicrophoneState now = microphone.get();
    if (heard && now == MicrophoneState::silent) setMicrophone(MicrophoneState::granted);
    if (!heard && now == MicrophoneState::granted) {
        silentOn_ = source.empty() ? lastSource_ : source;
        applog::info("microphone: no sound in a recording from " + describeSource(silentOn_));
        setMicrophone(MicrophoneState::silent);
        listenAgainWhileSilent();
    }
}

void PermissionsCenter::listenAgainWhileSilent() {
    if (!asksInBackground() || !services_.microphoneHearing) return;
    // Nothing else may tell when a session manager comes to link recordings.
    const auto waitsForSound = [](MicrophoneState state) {
        return state == MicrophoneState::silent || state == MicrophoneState::notLinked;
    };
    if (!waitsForSound(microphone.get()) || asking_->listenAgain != 0) return;
    const std::weak_ptr<Asking> weak = asking_;
    asking_->listenAgain = services_.timers->after(listenAgainToSilenceEvery, [weak, waitsForSound] {
        const auto held = weak.lock();
        if (!held || !held->owner) return;
        held->listenAgain = 0;
        if (!waitsForSound(held->owner->microphone.get())) return;
        applog::info("microphone: listening again to " + describeSource(held->owner->silentOn_));
        held->owner->checkMicrophone();
        // Asked meanwhile by another read: the next silent answer sets the next listen.
    });
}

void PermissionsCenter::askMicrophone(bool hear) {
    const bool hears = hear && services_.microphoneHearing;
    const auto& read = hears ? services_.microphoneHearing : services_.microphoneAccess;
    if (!asksInBackground()) {
        tellRead(answerFor(read, canOpenSoundSettings()), hears);
        return;
    }
    Asking& asking = *asking_;
    // One read at a time: a stuck server holds one worker, not one per click.
    if (asking.inFlight) {
        // A check while one listens takes what it hears: the source is opened once.
        if (hears && asking.hearing) return;
        asking.stale = true;
        asking.hearNext = asking.hearNext || hear;
        return;
    }
    asking.inFlight = true;
    asking.hearing = hears;
    asking.stale = false;
    asking.hearNext = false;
    services_.timers->cancel(asking.again);
    asking.again = 0;
    const std::weak_ptr<Asking> weak = asking_;
    services_.runInBackground([weak, read, hears, post = services_.postToMain, soundSettings = canOpenSoundSettings()] {
        MicrophoneAnswer answer = answerFor(read, soundSettings);
        post([weak, answer = std::move(answer), hears] {
            if (const auto held = weak.lock(); held && held->owner) held->owner->microphoneAnswered(answer, hears);
        });
    });
    // A check also listens to the source: that time is no silence of the server.
    asking.bound = services_.timers->after(hears ? answerWait + platform::audio::hearingTime : answerWait, [weak] {
        const auto held = weak.lock();
        if (!held || !held->owner || !held->inFlight) return;
        held->bound = 0;
        held->unanswered = true;
        held->owner->setMicrophone(MicrophoneState::notAnswering);
    });
}

void PermissionsCenter::microphoneAnswered(const MicrophoneAnswer& answer, bool heard) {
    const MicrophoneState state = answer.state;
    Asking& asking = *asking_;
    asking.inFlight = false;
    services_.timers->cancel(asking.bound);
    asking.bound = 0;
    // A server that went quiet may answer "none" when the client gives up
    // on it; it is asked again until it really answers, as a resumed one will.
    if (state == MicrophoneState::notAnswering) asking.unanswered = true;
    if (asking.unanswered && (state == MicrophoneState::notDetermined || state == MicrophoneState::notAnswering)) {
        const std::weak_ptr<Asking> weak = asking_;
        asking.again = services_.timers->after(askAgainEvery, [weak] {
            const auto held = weak.lock();
            if (!held || !held->owner) return;
            held->again = 0;
            held->owner->refreshMicrophone();
        });
    } else {
        asking.unanswered = false;
    }
    tellRead(answer, heard);
    if (asking.stale && asking.again == 0) {
        asking.stale = false;
        askMicrophone(asking.hearNext);
    }
}

void PermissionsCenter::questionUnanswered() {
    setMicrophone(MicrophoneState::notAnswering);
    if (!asksInBackground()) return;  // a read in place would hold the caller on the silent server
    asking_->unanswered = true;
    if (!asking_->inFlight) refreshMicrophone();
}

std::string PermissionsCenter::microphoneProblem(platform::audio::CaptureAccess access, const std::string& reason,
                                                 bool soundSettings) {
    const std::string because = reason.empty() ? std::string() : " (" + reason + ")";
    if (access == platform::audio::CaptureAccess::noInput) {
        return "No microphone is connected: the sound server has no input to record from" + because +
               ". Plug in a microphone, or turn one on " + microphoneSwitchPlace(soundSettings) + ", then try again.";
    }
    if (access == platform::audio::CaptureAccess::denied) {
        return "The sound server refused this application's connection" + because +
               ", so the microphone cannot be used. Run the application as the user logged in to the desktop, "
               "whose sound server it is, then try again.";
    }
    return "No sound server is running" + because +
           ", so the microphone cannot be used. Start PulseAudio or PipeWire (for example "
           "\"systemctl --user start pipewire-pulse\" or \"pulseaudio --start\"), then try again.";
}

std::string PermissionsCenter::notAnsweringProblem() { return soundServerNotAnsweringProblem; }

std::string PermissionsCenter::silentProblem(bool soundSettings) {
    return "No sound is coming from the microphone: the sound server has it, but only silence came from it when "
           "Talvero Vurer listened. Check that it is plugged in and not muted, or pick another one in Settings \u203A Quick start "
           "or " + microphoneSwitchPlace(soundSettings) +
           "; if it is, restart the sound server and its session manager. Then try again.";
}

std::string PermissionsCenter::notLinkedProblem() {
    return std::string("The sound server connects no recording to the microphone: it answers and lists the "
                       "microphone, but links nothing to it, as when its session manager is not running. ") +
           soundServerRestartWayOut;
}

std::string PermissionsCenter::microphoneSwitchPlace(bool soundSettings) {
    return soundSettings ? "in the sound settings" : "with \u201Cwpctl\u201D or \u201Cpactl\u201D";
}

void PermissionsCenter::refreshStatuses() {
    refreshMicrophone();
    refreshDesktopStatuses();
}

void PermissionsCenter::refreshDesktopStatuses() {
    setAccessibility(services_.accessibilityTrusted && services_.accessibilityTrusted());
    setCalendar(services_.calendarStatus ? services_.calendarStatus() : calendarNotDetermined);
}

bool PermissionsCenter::requestMicrophoneAccess() {
    // Reading the access asks the sound server again; there is no prompt to wait for.
    checkMicrophone();
    refreshDesktopStatuses();
    return microphone.get() == MicrophoneState::granted;
}

void PermissionsCenter::openSettingsURL(std::string_view address) const {
    if (address == microphoneSettingsAddress) {
        if (services_.openSoundSettings) services_.openSoundSettings();
    } else if (address == calendarSettingsAddress) {
        if (services_.chooseCalendarFiles) services_.chooseCalendarFiles();
    }
}

}  // namespace talvero
