// A paired phone's recordings through the environment: the real engine on
// the fixture set, a real SQLite store, a recording fake of the server for
// the handler's cases, and the link's real server on loopback with the
// phone's own client for the whole way.
#include "DictationFixture.h"

#include "talvero/AudioFiles.h"
#include "talvero/ModelContainer.h"
#include "talvero/MemoryPressureWatch.h"
#include "talvero/ModelContext.h"
#include "talvero/PhoneLink.h"
#include "talvero/TranscriptRecord.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "platform/concurrency/ManualSleeper.h"
#include "sembrel/LinkClient.h"
#include "sembrel/LinkServer.h"

#include "TerminalCapture.h"

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <iterator>

namespace phone_link_tests {

using namespace dictationtest;
using talvero::AppEnvironment;
using talvero::MainTask;

// Opens no connection: it keeps the two handlers the environment gives it, so a test can call them
// as a server would, and logs starts and stops in order, so a test sees a repeated or missing call
// and not only the final state.
class RecordingPhoneLink final : public talvero::PhoneLink {
public:
    void setHandlers(Transcribe handler, TranscriptSent sent) override {
        transcribe = std::move(handler);
        onTranscript = std::move(sent);
    }
    void start() override {
        calls.push_back("start");
        running = true;
    }
    void stop() override {
        calls.push_back("stop");
        running = false;
    }
    bool isRunning() const override { return running; }

    Transcribe transcribe;
    TranscriptSent onTranscript;
    std::vector<std::string> calls;
    bool running = false;
};

// What the phone was answered, once.
struct Answer {
    // Needed beside the text, because the text is empty both before any reply and after a failure
    // reply; only the count tells "answered with nothing" from "not answered", and shows a second
    // answer.
    int calls = 0;
    std::optional<std::string> text;
    // The returned function points at this object, so the Answer must stay alive and in place
    // until the task has replied.
    talvero::PhoneLink::Reply reply() {
        return [this](std::optional<std::string> given) {
            ++calls;
            text = std::move(given);
        };
    }
};

class PhoneLinkTest : public DictationTest {
protected:
    // The store has to be open before the services are put together, because they take the
    // container as it is at that moment. The environment made here is the one the tests use, with
    // the recording link as its companion.
    PhoneLinkTest() {
        container_ = talvero::ModelContainer::open(scratch_ / "store" / "Vurer.store");
        env_ = AppEnvironment::make(phoneServices(link_));
    }

    // Starts from the dictation fixture's services and changes only what a phone's recording
    // touches, so the engine, settings and clock stay those the fixture holds. Tests call it again
    // to build a second environment on the same store.
    AppEnvironment::Services phoneServices(std::shared_ptr<talvero::PhoneLink> link) {
        AppEnvironment::Services made = services();
        made.saveTranscript = nullptr;  // records go to the store
        made.container = container_;
        made.companion = std::move(link);
        made.temporaryFolder = scratch_ / "run";
        // Gives no watch at all, so the memory state of the machine running the tests cannot reach
        // the environment.
        made.watchMemoryPressure = [](std::function<void()>) { return std::unique_ptr<talvero::MemoryPressureWatch>(); };
        return made;
    }

    // A WAV whose frames spell `tokens` (silence for none), as the phone sends it.
    sembrel::Bytes recording(const std::vector<int>& tokens, std::size_t samples = 16384) {
        // The default 16384 samples last 16384 / 16000 = 1.024 seconds at 16 kHz, which is the
        // duration the stored record is checked against.
        const std::vector<float> audio = tokens.empty() ? std::vector<float>(samples, 0.0f)
                                                        : asrtest::encodeFrames(asrtest::threeTokenFrames(tokens), samples);
        // Goes through a real file to get real WAV bytes. It is written to the scratch folder
        // itself and not to "run", so it never counts among the files phoneFiles() lists, and it
        // is removed once read.
        const auto file = talvero::writeTemporaryAudioFile(audio, "phone-source", scratch_.path());
        EXPECT_TRUE(file);
        std::ifstream in(*file, std::ios::binary);
        sembrel::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        fs::remove(*file);
        return bytes;
    }

    // Hands `audio` to the environment as the server does; the task ends when answered.
    MainTask send(sembrel::Bytes audio, Answer& answer) {
        // The call only starts the work; pumping lets it go on until the task is done. Failures do
        // not throw here: they stay in the returned task, where the tests look for them.
        MainTask task = AppEnvironment::transcribeCompanionAudio(env_, std::move(audio), answer.reply());
        EXPECT_TRUE(coretest::pumpUntil([&] { return task.isDone(); }));
        return task;
    }

    // Searches for the prefix anywhere in the name, so a half-written file with a leading dot is
    // found as well as a finished one. The "run" folder must exist, since the iteration throws
    // without it.
    std::vector<fs::path> phoneFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(scratch_ / "run")) {
            if (entry.path().filename().string().find("talvero-iphone-") != std::string::npos) files.push_back(entry.path());
        }
        return files;
    }

    fs::path pendingFolder() const { return scratch_ / "data" / "Talvero Vurer" / "Pending"; }
    // The folder may not exist before the first failure; the error code turns that into an empty
    // list where a plain iteration would throw.
    std::vector<fs::path> pendingFiles() const {
        std::vector<fs::path> files;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(pendingFolder(), ignored)) files.push_back(entry.path());
        return files;
    }

    // Index 0 is the latest record, which holds only if the records' times differ; tests that
    // store two move the clock between them.
    std::vector<std::shared_ptr<talvero::TranscriptRecord>> records() {
        return container_->mainContext().transcriptsNewestFirst();
    }

    std::shared_ptr<talvero::ModelContainer> container_;
    std::shared_ptr<RecordingPhoneLink> link_ = std::make_shared<RecordingPhoneLink>();
};

TEST_F(PhoneLinkTest, ARecordingIsCleanedStoredAsTheIPhonesAndItsFileIsGone) {
    Answer answer;
    const MainTask task = send(recording(kHelloWorld), answer);
    EXPECT_FALSE(task.error());
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.text, std::optional<std::string>("hello world."));

    const auto stored = records();
    ASSERT_EQ(stored.size(), 1u);
    const auto& record = *stored[0];
    EXPECT_EQ(record.text.get(), "hello world.");
    EXPECT_EQ(record.rawText.get(), "hello world.");
    EXPECT_EQ(record.sourceRaw.get(), "file");
    EXPECT_EQ(record.appName.get(), std::optional<std::string>("iPhone companion"));
    EXPECT_EQ(record.modelID.get(), "parakeet-v3");
    EXPECT_NEAR(record.duration.get(), 16384.0 / 16000.0, 1e-6);
    EXPECT_EQ(env_->lastRecordID.get(), std::optional<talvero::Uuid>(record.id.get()));
    EXPECT_EQ(modelStore_->activeModelID.get(), std::optional<std::string>("parakeet-v3"));

    // Nothing of a dictation: no typing, sound, panel or state change.
    EXPECT_TRUE(insertions_.empty());
    EXPECT_TRUE(cues_.empty());
    EXPECT_TRUE(status_->shown.empty());
    EXPECT_EQ(capsule_->shows, 0);
    EXPECT_EQ(kind(), talvero::RecordingState::Kind::idle);
    EXPECT_TRUE(phoneFiles().empty());

    // The server reports the transcript it sent: the next record names that phone.
    ASSERT_TRUE(link_->onTranscript);
    // The fake sends nothing, so the test makes the report a server would make after sending. The
    // phone's name is learned only here, which is why the first record carries the general "iPhone
    // companion" and the second one the name.
    link_->onTranscript("hello world.", "Pocket");
    EXPECT_EQ(env_->companionLastTranscript.get(), std::optional<std::string>("hello world."));
    EXPECT_EQ(env_->companionLastDevice.get(), std::optional<std::string>("Pocket"));
    // Without this step both records would have the same time and the newest-first order below
    // would not be settled.
    clock_->advance(std::chrono::seconds(1));
    Answer second;
    send(recording(kHelloWorld), second);
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records()[0]->appName.get(), std::optional<std::string>("iPhone · Pocket"));
}

TEST_F(PhoneLinkTest, TheFileIsOwnerOnlyInThePrivateFolderWhileTheEngineRuns) {
    // Every worker busy: the engine's call waits behind them, its file written.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The four jobs block on one shared future, which holds the engine's call in the queue and
    // keeps the file on disk long enough to look at it.
    for (int i = 0; i < 4; ++i) context_->runOnWorker([released] { released.wait(); });
    Answer answer;
    // Called directly, because send() would wait for a task that cannot finish until the workers
    // are released. Nothing is pumped before the folder is listed, so the file has to be written
    // by the time this call returns.
    MainTask task = AppEnvironment::transcribeCompanionAudio(env_, recording(kHelloWorld), answer.reply());
    const auto files = phoneFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.rfind("talvero-iphone-", 0), 0u);
    EXPECT_EQ(files[0].extension(), ".m4a");
    // The prefix has 15 characters, the UUID 36 and ".m4a" 4, so 55 in all.
    EXPECT_EQ(name.size(), std::string("talvero-iphone-").size() + 36 + 4);  // upper-case UUID text
    struct stat info {};
    ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Has to come before the wait below, since the engine's call gets a worker only when the
    // blocked jobs return.
    release.set_value();
    ASSERT_TRUE(coretest::pumpUntil([&] { return task.isDone(); }));
    EXPECT_TRUE(answer.text);
    EXPECT_TRUE(phoneFiles().empty());
}

// An empty string is a successful answer and differs from no value, which the phone's server takes
// as a failure. Sixteen thousand silent samples therefore still make a record, with empty text.
TEST_F(PhoneLinkTest, SilenceAnswersEmptyTextAndStillSavesARecord) {
    Answer answer;
    send(recording({}), answer);
    EXPECT_EQ(answer.text, std::optional<std::string>(""));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]->text.get(), "");
}

// The history setting governs the record and the last record's id together; the answer to the
// phone and the active model do not depend on it.
TEST_F(PhoneLinkTest, WithHistoryOffNothingIsStoredButTheTextAndActiveModelAre) {
    settings_->historyEnabled.set(false);
    Answer answer;
    send(recording(kHelloWorld), answer);
    EXPECT_EQ(answer.text, std::optional<std::string>("hello world."));
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(env_->lastRecordID.get(), std::nullopt);
    EXPECT_EQ(modelStore_->activeModelID.get(), std::optional<std::string>("parakeet-v3"));
}

// The record must name the model that did the work, not the unknown id left in the settings.
TEST_F(PhoneLinkTest, AnUnknownDefaultModelTranscribesWithTheFirstModelThatRunsHere) {
    settings_->defaultModelID.set("no-such-model");
    Answer answer;
    send(recording(kHelloWorld), answer);
    EXPECT_EQ(answer.text, std::optional<std::string>("hello world."));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]->modelID.get(), talvero::ModelDescriptor::defaultModel().id);
}

TEST_F(PhoneLinkTest, FailuresAnswerNothingThrowAndLeaveNoFile) {
    {
        // The engine refuses a file of 2,000 bytes or less.
        Answer answer;
        // 1500 bytes are under the engine's limit, so this fails in the engine, after the file was
        // written; the check below that no phone file is left covers the cleanup on the failing
        // path.
        const MainTask task = send(sembrel::Bytes(1500, 1), answer);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.text, std::nullopt);
        ASSERT_TRUE(task.error());
        try {
            std::rethrow_exception(task.error());
        } catch (const talvero::TranscriptionError& error) {
            EXPECT_EQ(error.code(), talvero::TranscriptionError::Code::emptyAudio);
        }
        EXPECT_TRUE(phoneFiles().empty());
        EXPECT_TRUE(records().empty());
    }
    {
        // No folder to write into: the write error, and nothing else happens.
        env_ = AppEnvironment::make([&] {
            auto made = phoneServices(link_);
            // This folder is never created, so the failure comes at the write, before the engine
            // is asked. That no model became active shows it.
            made.temporaryFolder = scratch_ / "missing";
            return made;
        }());
        Answer answer;
        const MainTask task = send(recording(kHelloWorld), answer);
        EXPECT_EQ(answer.text, std::nullopt);
        ASSERT_TRUE(task.error());
        EXPECT_THROW(std::rethrow_exception(task.error()), std::system_error);
        EXPECT_EQ(modelStore_->activeModelID.get(), std::nullopt);
    }
    {
        // The environment gone: the handler it gave the server answers nothing.
        const auto transcribe = link_->transcribe;
        env_.reset();
        Answer answer;
        transcribe(recording(kHelloWorld), answer.reply());
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.text, std::nullopt);
        // The same case without the handler between: given no environment, the call returns a task
        // already holding the notLoaded error, so nothing is pumped here.
        const MainTask task = AppEnvironment::transcribeCompanionAudio({}, recording(kHelloWorld), answer.reply());
        ASSERT_TRUE(task.error());
        try {
            std::rethrow_exception(task.error());
        } catch (const talvero::TranscriptionError& error) {
            EXPECT_EQ(error.code(), talvero::TranscriptionError::Code::notLoaded);
        }
    }
}

TEST_F(PhoneLinkTest, AFailedRecordingWaitsInTheRetryFolderUntilAModelIsInstalled) {
    const fs::path cache = ombrisonic::AsrModels::defaultCacheDirectory(ombrisonic::AsrModelVersion::v3);
    // Moving the folder aside, rather than deleting it, lets the same test put the model back for
    // the retry.
    fs::rename(cache, scratch_ / "model-aside");  // no model installed
    const sembrel::Bytes sent = recording(kHelloWorld);
    Answer answer;
    const MainTask task = send(sent, answer);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.text, std::nullopt);  // the server's failure reply
    ASSERT_TRUE(task.error());
    std::string why;
    try {
        std::rethrow_exception(task.error());
    } catch (const talvero::TranscriptionError& error) {
        EXPECT_EQ(error.code(), talvero::TranscriptionError::Code::modelNotInstalled);
        why = error.what();
    }
    EXPECT_TRUE(phoneFiles().empty());
    EXPECT_TRUE(records().empty());

    const auto pending = pendingFiles();
    ASSERT_EQ(pending.size(), 1u);
    const fs::path kept = pending[0];
    EXPECT_EQ(kept.filename().string().rfind("retry-", 0), 0u);
    EXPECT_EQ(kept.extension(), ".m4a");
    std::ifstream in(kept, std::ios::binary);
    // Byte for byte what the phone sent: the kept file is the original recording and not a
    // converted copy, so a retry has all of it.
    EXPECT_EQ(sembrel::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), sent);
    EXPECT_EQ(env_->retryAudioURL.get(), std::optional<fs::path>(kept));
    EXPECT_EQ(kind(), talvero::RecordingState::Kind::failed);
    // The engine's own reason comes first and the sentence about the kept recording after it, so
    // the message changes with the cause of the failure.
    EXPECT_EQ(env_->state.get().message, why + " The phone's recording is kept: retry it when that is fixed.");
    EXPECT_TRUE(cues_.empty());

    // The model installed: the retry of a failed dictation transcribes it and deletes the file.
    fs::rename(scratch_ / "model-aside", cache);
    // The ordinary retry works from retryAudioURL, which the failed phone recording set above, so
    // it needs nothing of the phone. On success it clears that path and deletes the file.
    const MainTask retry = env_->retryTranscription();
    ASSERT_TRUE(coretest::pumpUntil([&] { return retry.isDone(); }));
    EXPECT_EQ(kind(), talvero::RecordingState::Kind::idle);
    EXPECT_EQ(env_->lastCleaned.get(), "hello world.");
    EXPECT_EQ(env_->retryAudioURL.get(), std::nullopt);
    EXPECT_TRUE(pendingFiles().empty());
    EXPECT_TRUE(insertions_.empty());  // a retry never types

    // A kept phone recording goes with the week-old retry files at start-up.
    Answer again;
    send(sembrel::Bytes(1500, 1), again);  // too short for the engine
    ASSERT_EQ(pendingFiles().size(), 1u);
    const auto today = std::chrono::system_clock::now();  // the file's own time is the real one
    AppEnvironment::prunePendingAudio(pendingFolder(), today);
    EXPECT_EQ(pendingFiles().size(), 1u);
    // Eight days ahead is past the week, so the file goes, while the call just above with today's
    // time must keep it. Moving the time passed in avoids touching the file's own date.
    AppEnvironment::prunePendingAudio(pendingFolder(), today + std::chrono::hours(24 * 8));
    EXPECT_TRUE(pendingFiles().empty());
}

// The failed recording is still kept and offered for retry, but the state stays at recording:
// showing the failure would hide a dictation that is in progress.
TEST_F(PhoneLinkTest, AFailureDuringADictationLeavesTheDictationsStateAlone) {
    speak(kHelloWorld);
    startByShortcut();
    ASSERT_EQ(kind(), talvero::RecordingState::Kind::recording);
    Answer answer;
    send(sembrel::Bytes(1500, 1), answer);  // too short for the engine
    EXPECT_EQ(answer.text, std::nullopt);
    EXPECT_EQ(kind(), talvero::RecordingState::Kind::recording);
    ASSERT_EQ(pendingFiles().size(), 1u);
    EXPECT_EQ(env_->retryAudioURL.get(), std::optional<fs::path>(pendingFiles()[0]));
    env_->cancelDictation();
}

TEST_F(PhoneLinkTest, TheLinkRunsFromStartUpWhileTheSettingIsOn) {
    fs::create_directories(scratch_ / "run");
    // Two kinds of leftovers: a finished file and one cut off while being written, under its
    // hidden partial name. Both have to go at start-up.
    std::ofstream(scratch_ / "run" / "talvero-iphone-LEFT.m4a") << "audio";
    std::ofstream(scratch_ / "run" / ".talvero-iphone-HALF.m4a.partial") << "aud";
    // Keeps start-up from loading a model, which has no part in this test.
    settings_->preloadModel.set(false);
    settings_->companionEnabled.set(true);
    EXPECT_TRUE(link_->calls.empty());  // before start-up the setting is only read

    env_->bootstrap();
    EXPECT_EQ(link_->calls, std::vector<std::string>{"start"});
    EXPECT_TRUE(phoneFiles().empty());  // a crash's leftovers go at start-up
    settings_->companionEnabled.set(false);
    settings_->companionEnabled.set(true);
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"start", "stop", "start"}));

    // Off at launch: start-up leaves the link stopped.
    settings_->companionEnabled.set(false);
    // A new link starts with an empty log and not running, so what the first environment did to
    // its link cannot affect this check.
    auto other = std::make_shared<RecordingPhoneLink>();
    env_ = AppEnvironment::make(phoneServices(other));
    env_->bootstrap();
    EXPECT_FALSE(other->running);
}

// ---- the link's own server on loopback, the phone's own client ------------

class NoAdvertising final : public sembrel::ServiceAdvertiser {};
// Together with the advertiser above it keeps discovery off the network; the phone is given the
// server's address directly.
class NoBrowsing final : public sembrel::ServiceBrowser {};

// Replaces the recording link with a real server and client, both on the fixture's executor, so
// pumping the test moves both ends along.
class PhoneOverLoopbackTest : public PhoneLinkTest {
protected:
    PhoneOverLoopbackTest() {
        sembrel::LinkServerOptions options;
        options.executor = context_->executor();
        // The desk and the phone have separate key files in the scratch folder, which starts out
        // fresh, so the two do not know each other and pairing has to take place.
        options.keychain = sembrel::LinkKeychain::file(scratch_ / "desk-keys");
        options.clock = std::make_shared<platform::ManualSleeper>();
        options.listenAddress = "127.0.0.1";
        options.hostName = "desk.local";
        options.advertise = [](const std::string&, const std::string&, std::uint16_t, const sembrel::LinkLog&) {
            return std::make_unique<NoAdvertising>();
        };
        server_ = sembrel::LinkServer::make("mac", std::nullopt, options);
        // Made again because the base class has already built an environment around the recording
        // link; this one hands its handlers to the real server.
        env_ = AppEnvironment::make(phoneServices(talvero::makeLinkServerPhoneLink(server_)));

        sembrel::LinkClientOptions phoneOptions;
        phoneOptions.executor = context_->executor();
        phoneOptions.keychain = sembrel::LinkKeychain::file(scratch_ / "phone-keys");
        phoneOptions.browse = [](const std::string&, std::function<void(std::vector<sembrel::BrowseResult>)>,
                                 std::function<void(std::string)>) { return std::make_unique<NoBrowsing>(); };
        phone_ = sembrel::LinkClient::make("Pocket", "phone", phoneOptions);
        phone_->onTranscript = [this](const std::string& text, double) { heard_.push_back(text); };
    }
    // The phone goes first, since its callback writes into this object. The server is stopped
    // next, and the last pump gives work that either of them queued a turn while the members still
    // exist.
    ~PhoneOverLoopbackTest() override {
        phone_.reset();
        server_->stop();
        coretest::pump();
    }

    // Returns false when the wanted state does not come in time, so callers assert it; going on
    // without the state would only make later steps fail less clearly.
    bool reach(sembrel::LinkClient::State::Case wanted) {
        return coretest::pumpUntil([&] { return phone_->state().value == wanted; });
    }

    std::shared_ptr<sembrel::LinkServer> server_;
    std::shared_ptr<sembrel::LinkClient> phone_;
    std::vector<std::string> heard_;
};

TEST_F(PhoneOverLoopbackTest, APairedPhoneGetsItsTextAndTheHistoryNamesIt) {
    using Case = sembrel::LinkClient::State::Case;
    settings_->preloadModel.set(false);
    settings_->companionEnabled.set(true);
    env_->bootstrap();
    ASSERT_TRUE(server_->isRunning().get());

    phone_->connect({"local", "desk", "127.0.0.1", server_->port().value_or(0)});
    // The order is fixed: the server has to be running before its port can be read, and the code
    // is submitted only once the phone is in its pairing state. The test reads the code from the
    // server, in place of a user reading it off the screen.
    ASSERT_TRUE(reach(Case::pairing));
    phone_->submitPairingCode(server_->pairingCode().get());
    ASSERT_TRUE(reach(Case::connected));

    phone_->sendAudio(recording(kHelloWorld), 1.0);
    ASSERT_TRUE(coretest::pumpUntil([&] { return heard_.size() == 1; }));
    EXPECT_EQ(heard_[0], "hello world.");
    EXPECT_EQ(env_->companionLastTranscript.get(), std::optional<std::string>("hello world."));
    EXPECT_EQ(env_->companionLastDevice.get(), std::optional<std::string>("Pocket"));

    clock_->advance(std::chrono::seconds(1));
    phone_->sendAudio(recording(kHelloWorld), 1.0);
    ASSERT_TRUE(coretest::pumpUntil([&] { return heard_.size() == 2; }));
    const auto stored = records();  // newest first
    ASSERT_EQ(stored.size(), 2u);
    // The older record has the general name because the server reports the phone only after the
    // first transcript is sent; from then on records carry "Pocket".
    EXPECT_EQ(stored[1]->appName.get(), std::optional<std::string>("iPhone companion"));
    EXPECT_EQ(stored[0]->appName.get(), std::optional<std::string>("iPhone · Pocket"));
    EXPECT_TRUE(phoneFiles().empty());

    // A recording the engine refuses: the phone hears of it and stays connected.
    phone_->sendAudio(sembrel::Bytes(1500, 1), 1.0);
    ASSERT_TRUE(coretest::pumpUntil([&] { return !phone_->isSending(); }));
    EXPECT_EQ(phone_->errorMessage, std::optional<std::string>("The Mac could not transcribe this recording."));
    EXPECT_EQ(phone_->state().value, Case::connected);
    EXPECT_TRUE(phoneFiles().empty());
    EXPECT_EQ(pendingFiles().size(), 1u);  // kept for a retry, as a failed dictation is

    // Turning the setting off stops the server.
    settings_->companionEnabled.set(false);
    EXPECT_FALSE(server_->isRunning().get());
}

TEST_F(PhoneOverLoopbackTest, ATerminalShowsTheLogButNeitherTheCodeNorTheTranscript) {
    using Case = sembrel::LinkClient::State::Case;
    tvtest::TerminalCapture terminal;
    const tvtest::StandardErrorOn onTerminal(terminal.terminal());
    struct ConsoleOn {
        // Sends the engine's log to the captured terminal. The destructor sets it back to
        // descriptor 2 even when an ASSERT leaves the test early, and as the last object declared
        // it runs before the terminal it points to is closed.
        explicit ConsoleOn(int fd) { ombrisonic::AppLogger::setConsoleDescriptor(fd); }
        ~ConsoleOn() { ombrisonic::AppLogger::setConsoleDescriptor(2); }
    } console(terminal.terminal());
    settings_->preloadModel.set(false);
    settings_->companionEnabled.set(true);
    env_->bootstrap();
    phone_->connect({"local", "desk", "127.0.0.1", server_->port().value_or(0)});
    ASSERT_TRUE(reach(Case::pairing));
    const std::string code = server_->pairingCode().get();
    phone_->submitPairingCode(code);
    ASSERT_TRUE(reach(Case::connected));
    phone_->sendAudio(recording(kHelloWorld), 1.0);
    ASSERT_TRUE(coretest::pumpUntil([&] { return heard_.size() == 1; }));
    // Proves that the transcript really passed through; otherwise its absence from the terminal
    // would say nothing.
    EXPECT_EQ(heard_[0], "hello world.");

    const std::string shown = terminal.drain();
    // Has to hold for the checks after it to mean anything: with nothing captured, searching for
    // the code and the words would find nothing and pass.
    EXPECT_NE(shown.find("[Ombrisonic."), std::string::npos) << "the engine's records reach the terminal";
    EXPECT_EQ(shown.find(code), std::string::npos);
    // The words are looked for one by one, so a log line with only part of the transcript is
    // caught too.
    EXPECT_EQ(shown.find("hello"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("world"), std::string::npos) << shown;
}

}  // namespace phone_link_tests
