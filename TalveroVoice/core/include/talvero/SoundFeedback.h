#pragma once
// The short cue sounds of dictation, each chosen by the user among the
// available sounds, at the user's volume, only while dictation sounds are on.
// Loaded sounds are cached. Main thread only.

#include "talvero/UserDefaults.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {
struct SoundClip;
}

namespace talvero {

class SoundFeedback {
public:
    enum class Cue { start, finish, cancel, attention };

    // Plays a clip under a key (the sound's name) at a volume in 0...1; a
    // clip still playing under the key restarts.
    using Player = std::function<void(const std::string& key, std::shared_ptr<const platform::audio::SoundClip> clip,
                                      double volume)>;

    // `soundFolder`: our own cue files (<name>.wav and the other accepted
    // extensions); `themeFolders`: sound-theme folders searched by name
    // (<folder>/<name>.oga, .ogg, .wav) when our folder has no such file.
    SoundFeedback(std::shared_ptr<const UserDefaultsReader> defaults, Player player, std::filesystem::path soundFolder,
                  std::vector<std::filesystem::path> themeFolders);

    // The application's instance: the bundled cues, the freedesktop sound
    // theme and the sound server. `defaults` is installed on first use;
    // without it the standard user defaults (IniUserDefaults::standard()).
    static SoundFeedback& shared(std::shared_ptr<const UserDefaultsReader> defaults = nullptr);

    // Never fails: a sound that cannot be found or played is silence.
    void play(Cue cue);
    // The settings page's preview of a sound by name at `volume`, capped at 1,
    // whether or not dictation sounds are on; nothing at 0 or below. It shares
    // the cues' player, so it restarts an earlier play of the same sound.
    void preview(const std::string& name, double volume);

    // The sound of this name, loaded once and cached; nothing (and nothing
    // cached) when no file has it or the name could leave its folder.
    std::shared_ptr<const platform::audio::SoundClip> sound(const std::string& name);

    // Names offered by the settings page, computed once: the sound folder's
    // files with an accepted extension, sorted, else the fallback list.
    const std::vector<std::string>& availableSounds();

    static std::string settingKey(Cue cue);
    static std::string defaultSoundName(Cue cue);
    // The computation behind availableSounds, for any folder.
    static std::vector<std::string> listAvailableSounds(const std::filesystem::path& folder);
    // <data dirs>/sounds/freedesktop/stereo, user's first.
    static std::vector<std::filesystem::path> freedesktopThemeFolders();

private:
    std::optional<std::filesystem::path> findSoundFile(const std::string& name) const;

    std::shared_ptr<const UserDefaultsReader> defaults_;
    Player player_;
    std::filesystem::path soundFolder_;
    std::vector<std::filesystem::path> themeFolders_;
    std::map<std::string, std::shared_ptr<const platform::audio::SoundClip>> cache_;
    std::once_flag availableOnce_;
    std::vector<std::string> available_;
};

}  // namespace talvero
