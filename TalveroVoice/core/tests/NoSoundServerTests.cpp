// A dictation with no sound server: libpulse's own threads run here, so this
// stays out of the ThreadSanitizer tree.
#include "DictationFixture.h"
#include "TerminalCapture.h"

#include <cstdlib>

namespace no_sound_server_tests {

using namespace dictationtest;
using talvero::ShortcutAction;
using Kind = talvero::RecordingState::Kind;

class NoSoundServerTest : public DictationTest {};

// A variable of the process's own environment for one scope: libpulse reads it there.
class ProcessVariable {
public:
    ProcessVariable(const char* name, const std::string& value) : name_(name) {
        // Copies the old value, because the pointer from getenv may no longer be valid once setenv
        // has run.
        if (const char* previous = std::getenv(name)) previous_ = previous;
        ::setenv(name, value.c_str(), 1);
    }
    ~ProcessVariable() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, at the end of its own scope.
    ProcessVariable(const ProcessVariable&) = delete;
    ProcessVariable& operator=(const ProcessVariable&) = delete;

private:
    const char* name_;
    // Empty when the variable was not set, which is different from set to an empty text; the
    // destructor then unsets it.
    std::optional<std::string> previous_;
};

TEST_F(NoSoundServerTest, WithoutASoundServerTheFailureSaysSoWithItsReasonAndWhatToDo) {
    // A server address where nothing listens: never the machine's own server.
    const ProcessVariable server("PULSE_SERVER", "unix:" + (scratch_ / "no-server" / "native").string());
    // Made after the variable is set, so the address is in place before libpulse can read it.
    std::shared_ptr<platform::audio::AudioCaptureSource> capture =
        platform::audio::makeSoundServerCapture("no sound server test");
    auto permissions = std::make_shared<talvero::PermissionsCenter>(talvero::PermissionsCenter::Services{
        [capture] {
            // The access and the failure travel together, so the reason for the refusal can reach
            // the message checked below.
            const auto status = capture->status();
            return talvero::PermissionsCenter::CaptureAnswer(status.access, status.failure);
        },
        {}, {}, {}, {}});
    talvero::AppEnvironment::Services made = services();
    made.permissions = permissions;
    env_ = talvero::AppEnvironment::make(made);

    tvtest::TerminalCapture terminal;
    {
        const tvtest::StandardErrorOn onTerminal(terminal.terminal());
        // The failure arrives later, so events are pumped until the state shows it, with standard
        // error redirected all the while.
        env_->handleShortcutPress(ShortcutAction::dictation);
        ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::failed; }));
    }
    // Built from the message in the state, so the log and the user are given the same reason.
    EXPECT_NE(terminal.drain().find("dictation: could not start: " + env_->state.get().message + "\n"),
              std::string::npos)
        << "the log says why";
    EXPECT_EQ(env_->state.get().message,
              "No sound server is running (Connection refused), so the microphone cannot be used. Start PulseAudio "
              "or PipeWire (for example \"systemctl --user start pipewire-pulse\" or \"pulseaudio --start\"), then "
              "try again.");
    // A missing server is no answer about permission, so the microphone must not read as denied.
    EXPECT_EQ(permissions->microphone.get(), talvero::PermissionsCenter::MicrophoneState::notDetermined);
    // The start failed before recording began: no cue was played and the Escape key was not left
    // registered.
    EXPECT_TRUE(cues_.empty());
    EXPECT_FALSE(escapeRegistered());
}

}  // namespace no_sound_server_tests
