// The phone link's side of the environment: a paired phone's recording goes
// through the same engine, model choice, cleanup and history as a dictation,
// but is never typed anywhere, plays no sound, shows no panel and leaves the
// dictation state alone. The transcript itself is never logged.
#include "talvero/AppEnvironment.h"

#include "talvero/ModelStore.h"
#include "talvero/PhoneLink.h"
#include "talvero/SettingsStore.h"
#include "talvero/TranscriptHistory.h"
#include "talvero/TranscriptRecord.h"

#include "ombrisonic/foundation/Folders.h"

#include "QuietFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace talvero {

namespace detail {

// Ends one phone request on every path: its file goes unless it was kept for
// a retry, and the phone is told the transcription failed unless it was
// given its text.
class PhoneRequest {
public:
    explicit PhoneRequest(std::function<void(std::optional<std::string>)> reply) : reply_(std::move(reply)) {}
    PhoneRequest(const PhoneRequest&) = delete;
    PhoneRequest& operator=(const PhoneRequest&) = delete;
    ~PhoneRequest() {
        if (!file.empty()) removeFileQuietly(file);
        if (!reply_) return;
        try {
            reply_(std::nullopt);
        } catch (...) {
            // The phone's connection may be gone; nothing else to tell.
        }
    }

    void answer(std::string text) {
        if (auto reply = std::exchange(reply_, nullptr)) reply(std::move(text));
    }

    std::filesystem::path file;  // empty until written

private:
    std::function<void(std::optional<std::string>)> reply_;
};

// "talvero-iphone-<UUID>.m4a" in `folder`, owner-only, in place only once
// every byte is written (a hidden partial name until then). Throws
// std::system_error naming the file.
std::filesystem::path writePhoneRecording(const std::filesystem::path& folder, const std::vector<std::uint8_t>& audio) {
    const std::string name = "talvero-iphone-" + Uuid::random().uuidString() + ".m4a";
    const std::filesystem::path target = folder / name;
    const std::filesystem::path partial = folder / ("." + name + ".partial");
    const auto failed = [&](int error) {
        removeFileQuietly(partial);
        return std::system_error(error, std::generic_category(), "Could not write " + target.string());
    };
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw failed(errno);
    std::size_t written = 0;
    while (written < audio.size()) {
        const ssize_t n = ::write(fd, audio.data() + written, audio.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw failed(error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw failed(errno);
    if (::rename(partial.c_str(), target.c_str()) != 0) throw failed(errno);
    return target;
}

}  // namespace detail

MainTask AppEnvironment::transcribeCompanionAudio(std::weak_ptr<AppEnvironment> weak, std::vector<std::uint8_t> audio,
                                                  std::function<void(std::optional<std::string>)> reply) {
    detail::PhoneRequest request(std::move(reply));
    std::shared_ptr<MainContext> context;
    std::shared_ptr<TranscriptionEngine> engine;
    ModelDescriptor model;
    std::string language;
    {
        auto self = weak.lock();
        if (!self || !self->services_.engine) throw TranscriptionError::notLoaded();
        request.file = detail::writePhoneRecording(self->companionAudioFolder(), audio);
        context = self->services_.context;
        engine = self->services_.engine;
        model = self->selectedModel();
        language = self->languageCode();
    }
    audio = {};  // up to 40 MB: not kept while the engine runs
    const std::filesystem::path file = request.file;
    std::function<TranscriptionOutput()> run = [engine, file, model, language] {
        return engine->transcribe(file, model, language);
    };
    std::optional<TranscriptionOutput> output;
    std::exception_ptr failure;
    std::string why = "The recording could not be transcribed.";
    try {
        output = co_await context->work(std::move(run));
    } catch (const std::exception& error) {
        failure = std::current_exception();
        why = error.what();
    } catch (...) {
        failure = std::current_exception();
    }
    auto self = weak.lock();
    if (failure) {
        // Nothing dictated is lost: the recording waits where a failed
        // dictation's does, and the phone still hears of the failure.
        if (self) {
            self->keepCompanionAudioForRetry(file, why);
            request.file.clear();
        }
        std::rethrow_exception(failure);
    }
    if (!self) throw TranscriptionError::notLoaded();
    std::string text = self->finishCompanionTranscript(*output, model, file);
    request.answer(std::move(text));
}

void AppEnvironment::keepCompanionAudioForRetry(const std::filesystem::path& file, const std::string& why) {
    if (!keepAudioForRetry(file)) return;
    // A dictation under way keeps its own state (and, when it succeeds, this retry target).
    if (state.get().canStart()) {
        state.set(RecordingState::failed(why + " The phone's recording is kept: retry it when that is fixed."));
    }
}

std::string AppEnvironment::finishCompanionTranscript(const TranscriptionOutput& output, const ModelDescriptor& model,
                                                      const std::filesystem::path& file) {
    modelStore().activeModelID.set(model.id);
    // No spoken commands, punctuation words, wake phrase or insertion here.
    const std::string cleaned = cleanWithSettings(output.text);
    if (settings().historyEnabled.get() && history_) {
        // onTranscript comes after this returns: the device is the previous phone's.
        const std::optional<std::string>& device = companionLastDevice.get();
        history_->insertRecord(std::make_shared<TranscriptRecord>(TranscriptRecord::Values{
            Uuid::random(), output.text, cleaned, now(), output.audioDuration, languageCode(), model.id,
            std::string(rawValue(TranscriptSource::file)),
            device ? "iPhone · " + *device : std::string("iPhone companion"), false, std::nullopt}));
    }
    detail::removeFileQuietly(file);
    return cleaned;
}

void AppEnvironment::handleCompanionTranscript(const std::string& text, const std::string& deviceName) {
    companionLastTranscript.set(text);
    companionLastDevice.set(deviceName);
}

void AppEnvironment::updatePhoneLink() {
    if (!services_.companion) return;
    if (settings().companionEnabled.get()) {
        services_.companion->start();
    } else {
        services_.companion->stop();
    }
}

void AppEnvironment::wirePhoneLink() {
    if (!services_.companion) return;
    std::weak_ptr<AppEnvironment> weak = weak_from_this();
    services_.companion->setHandlers(
        [weak](PhoneLink::Audio audio, PhoneLink::Reply reply) {
            transcribeCompanionAudio(weak, std::move(audio), std::move(reply));
        },
        [weak](const std::string& text, const std::string& deviceName) {
            if (auto self = weak.lock()) self->handleCompanionTranscript(text, deviceName);
        });
    // Before start-up the setting is only read; bootstrap starts the link.
    companionSetting = settings().companionEnabled.observe([weak](const bool&) {
        auto self = weak.lock();
        if (self && self->hasBootstrapped.get()) self->updatePhoneLink();
    });
}

void AppEnvironment::removeLeftoverPhoneRecordings() {
    std::filesystem::path folder;
    try {
        folder = companionAudioFolder();
    } catch (const std::exception&) {
        return;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Partial files are hidden: ".talvero-iphone-<UUID>.m4a.partial".
        const std::string_view stem = name.starts_with('.') ? std::string_view(name).substr(1) : std::string_view(name);
        if (stem.starts_with("talvero-iphone-")) detail::removeFileQuietly(entry.path());
    }
}

std::filesystem::path AppEnvironment::companionAudioFolder() const {
    return services_.temporaryFolder.empty() ? ombrisonic::privateTemporaryDirectory() : services_.temporaryFolder;
}

}  // namespace talvero
