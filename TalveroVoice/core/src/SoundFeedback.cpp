/*
 * Plays short cue sounds, looking up the chosen sound and the volume in the user defaults at each
 * cue. A cue goes from play() to preview(), which gets the decoded clip from sound() and hands it
 * to the player callback. Decoded clips stay in memory by name, so a repeated cue needs no file
 * access. A bad name, a missing file or a failed decode results in silence, not in an error for
 * the caller.
 */
#include "talvero/SoundFeedback.h"

#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Folders.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/SoundPlayer.h"
#include "talvero/IniUserDefaults.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace talvero {

namespace fs = std::filesystem;

namespace {

// The order is the search priority within a folder. Entries are lowercase and without a dot, which
// the listing relies on when it compares extensions.
constexpr std::array<const char*, 5> cueFileExtensions = {"aiff", "aif", "wav", "m4a", "oga"};
constexpr std::array<const char*, 3> themeFileExtensions = {"oga", "ogg", "wav"};
constexpr std::array<const char*, 14> fallbackSoundNames = {"Basso", "Blow",  "Bottle", "Frog",  "Funk",
                                                            "Glass", "Hero",  "Morse",  "Ping",  "Pop",
                                                            "Purr",  "Sosumi", "Submarine", "Tink"};
// Used when the reader has no volume; the same number as the registered default for "soundVolume".
constexpr double defaultCueVolume = 0.7;

std::string asciiLowercase(std::string text) {
    // Maps only A to Z, so the result does not depend on the locale and the bytes of UTF-8
    // characters pass unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// A stored name is used as a file name: nothing that could reach another folder.
bool isPlainSoundName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Reads the whole file into memory as float samples. Every failure becomes a null pointer, so
// callers have one case to check.
std::shared_ptr<const platform::audio::SoundClip> decodeClip(const fs::path& file) {
    try {
        platform::audio::AudioFile audio(file);
        const auto format = audio.processingFormat();
        const std::uint32_t channels = format.channelCount;
        auto clip = std::make_shared<platform::audio::SoundClip>();
        clip->format = platform::audio::AudioFormat{format.sampleRate, channels,
                                                    platform::audio::CommonFormat::float32, true};
        platform::audio::AudioPCMBuffer block(format, 16384);
        // A read of zero frames ends the loop.
        while (const std::uint32_t frames = audio.read(block)) {
            const float* const* data = block.floatChannelData();
            for (std::uint32_t i = 0; i < frames; ++i) {
                // The block has one array per channel, the clip a single interleaved one: stereo
                // is stored as left 0, right 0, left 1, right 1.
                for (std::uint32_t c = 0; c < channels; ++c) clip->samples.push_back(data[c][i]);
            }
        }
        if (clip->samples.empty()) return nullptr;
        return clip;
    } catch (const std::exception&) {
        return nullptr;
    }
}

SoundFeedback::Player soundServerPlayer() {
    // Owned by the callback through a shared_ptr, so the player lives as long as some copy of the
    // callback does.
    auto player = std::make_shared<platform::audio::SoundPlayer>("Talvero Vurer cues");
    return [player](const std::string& key, std::shared_ptr<const platform::audio::SoundClip> clip, double volume) {
        player->play(key, std::move(clip), volume);
    };
}

}  // namespace

SoundFeedback::SoundFeedback(std::shared_ptr<const UserDefaultsReader> defaults, Player player, fs::path soundFolder,
                             std::vector<fs::path> themeFolders)
    : defaults_(std::move(defaults)),
      player_(std::move(player)),
      soundFolder_(std::move(soundFolder)),
      themeFolders_(std::move(themeFolders)) {}

SoundFeedback& SoundFeedback::shared(std::shared_ptr<const UserDefaultsReader> defaults) {
    // Only the first call's argument counts: the instance is built once, and later calls get it
    // whatever they pass.
    static SoundFeedback instance(defaults ? std::move(defaults) : IniUserDefaults::standard(),
                                  soundServerPlayer(), fs::path(TV_RESOURCE_DIR) / "sounds",
                                  freedesktopThemeFolders());
    return instance;
}

std::string SoundFeedback::settingKey(Cue cue) {
    switch (cue) {
    case Cue::start: return "startSound";
    case Cue::finish: return "finishSound";
    case Cue::cancel: return "cancelSound";
    case Cue::attention: return "attentionSound";
    }
    return {};
}

// These names repeat the registered defaults of the settings store; a change in one place needs
// the same change in the other.
std::string SoundFeedback::defaultSoundName(Cue cue) {
    switch (cue) {
    case Cue::start: return "Tink";
    case Cue::finish: return "Purr";
    case Cue::cancel: return "Bottle";
    case Cue::attention: return "Basso";
    }
    return {};
}

void SoundFeedback::play(Cue cue) {
    // Compares an optional with false: only a stored or registered false silences cues, while a
    // missing value leaves them on.
    if (defaults_->boolValue("dictationSounds") == false) return;
    const double volume = defaults_->numberValue("soundVolume").value_or(defaultCueVolume);
    preview(defaults_->stringValue(settingKey(cue)).value_or(defaultSoundName(cue)), volume);
}

void SoundFeedback::preview(const std::string& name, double volume) {
    // Written as a negation so that NaN is turned away along with zero and negative volumes.
    if (!(volume > 0)) return;
    auto clip = sound(name);
    if (!clip || !player_) return;
    // Volumes above full are capped, so 1.5 plays as 1.0.
    player_(name, std::move(clip), std::min(volume, 1.0));
}

// Tries every extension in the app's own folder before any theme folder, so a bundled sound wins
// over a theme sound of the same name. A file system error counts as "not there" and the search
// goes on.
std::optional<fs::path> SoundFeedback::findSoundFile(const std::string& name) const {
    std::error_code ignored;
    for (const char* extension : cueFileExtensions) {
        const fs::path candidate = soundFolder_ / (name + "." + extension);
        if (fs::is_regular_file(candidate, ignored)) return candidate;
    }
    for (const auto& folder : themeFolders_) {
        for (const char* extension : themeFileExtensions) {
            const fs::path candidate = folder / (name + "." + extension);
            if (fs::is_regular_file(candidate, ignored)) return candidate;
        }
    }
    return std::nullopt;
}

std::shared_ptr<const platform::audio::SoundClip> SoundFeedback::sound(const std::string& name) {
    if (auto cached = cache_.find(name); cached != cache_.end()) return cached->second;
    if (!isPlainSoundName(name)) return nullptr;
    const auto file = findSoundFile(name);
    if (!file) return nullptr;
    auto clip = decodeClip(*file);
    if (!clip) return nullptr;
    // Only successes are remembered; after a failure the next request searches again, so a sound
    // file added later is found.
    cache_.emplace(name, clip);
    return clip;
}

const std::vector<std::string>& SoundFeedback::availableSounds() {
    // The folder is listed once per instance, so files added afterwards do not show up in this
    // list.
    std::call_once(availableOnce_, [this] { available_ = listAvailableSounds(soundFolder_); });
    return available_;
}

std::vector<std::string> SoundFeedback::listAvailableSounds(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop just ends
    // with the names found so far.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& path = entry->path();
        std::string extension = asciiLowercase(path.extension().string());
        if (extension.empty()) continue;
        // Drops the dot, so "Ping.WAV" is compared as "wav".
        extension.erase(0, 1);
        if (std::find(cueFileExtensions.begin(), cueFileExtensions.end(), extension) != cueFileExtensions.end()) {
            names.push_back(path.stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) names.assign(fallbackSoundNames.begin(), fallbackSoundNames.end());
    return names;
}

std::vector<fs::path> SoundFeedback::freedesktopThemeFolders() {
    std::vector<fs::path> roots;
    try {
        roots.push_back(ombrisonic::applicationSupportDirectory());
    } catch (const std::exception&) {
    }
    // An unset variable and an empty one are treated alike, and both get the two standard folders.
    std::string dirs = ombrisonic::environmentValue("XDG_DATA_DIRS").value_or("");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::stringstream list(dirs);
    for (std::string dir; std::getline(list, dir, ':');) {
        // Relative and empty entries are skipped: "/opt/share::data" yields only /opt/share.
        if (!dir.empty() && fs::path(dir).is_absolute()) roots.emplace_back(dir);
    }
    std::vector<fs::path> folders;
    for (const auto& root : roots) folders.push_back(root / "sounds" / "freedesktop" / "stereo");
    return folders;
}

}  // namespace talvero
