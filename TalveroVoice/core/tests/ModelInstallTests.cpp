// Installing a dictation model as the application does (the public export
// pinned to a fixture set, served by a fake hub on 127.0.0.1): every failure
// is logged with its reason and recorded in the user's words next to Retry,
// and Retry completes once the cause is gone; a stall says it waits for the
// network; the bar runs through the download and the hash check to 100 %;
// a store that goes away stops its download, and the next one shows the
// partial download and resumes it.

#include "InstalledExports.h"
#include "ModelStoreFixture.h"
#include "RefusingAddress.h"
#include "TerminalCapture.h"
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/foundation/PublicModelExports.h"
#include "platform/log/SystemLog.h"

#include <csignal>
#include <sys/resource.h>

#include <atomic>
#include <condition_variable>

namespace model_store_tests {
namespace install_tests {

namespace exports = ombrisonic::PublicModelExports;
using namespace std::chrono_literals;

const char* const kRepository = "istupakov/parakeet-tdt-0.6b-v3-onnx";
const char* const kRevision = "8f23f0c03c8761650bdb5b40aaf3e40d2c15f1ce";
// Only stops a broken test hanging; nothing here measures speed.
constexpr auto kGuard = 60s;

// The hub client's clock running `speed` times faster than the steady clock,
// and its waits as many times shorter: a watchdog window of 120 s passes in
// 120 / speed real seconds.
class FastClock final : public platform::Sleeper {
public:
    explicit FastClock(int speed) : speed_(speed), start_(Clock::now()) {}
    Clock::time_point now() const override { return start_ + (Clock::now() - start_) * speed_; }
    bool sleepUntil(Clock::time_point deadline, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        const auto realDeadline = Clock::now() + (deadline - now()) / speed_;
        return !never.wait_until(lock, stop, realDeadline, [] { return false; }) && !stop.stop_requested();
    }

private:
    const int speed_;
    const Clock::time_point start_;
};

// The process may write no file beyond `bytes` while it lives (EFBIG past
// it, as a full disk's ENOSPC ends a write); SIGXFSZ is ignored meanwhile so
// the write fails instead of the process ending.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

class ModelInstallTest : public ModelStoreTest {
protected:
    void SetUp() override {
        ModelStoreTest::SetUp();
        publishAll();
        platform::log::forgetRepeatedRecords();
    }

    void publishAll() { publish(kRepository, kRevision, files); }

    // Serves one file again with changes made to it (throttled, stalling, failing).
    void serve(const std::string& name, const std::function<void(dltest::FakeFile&)>& change) {
        dltest::FakeFile file = dltest::FakeFile::of(files.at(name));
        change(file);
        hub.serveFile(kRepository, kRevision, name, file);
    }

    // The hub the application asks; the data folder stays the scratch one.
    void registryAt(const std::string& url) {
        ombrisonic::setEnvironmentReader(ombrisonic::environmentFromTable(
            {{"REGISTRY_URL", url}, {"XDG_DATA_HOME", scratch.path().string()}}));
    }

    void useClock(std::shared_ptr<platform::Sleeper> clock) { ombrisonic::DownloadUtils::setSleeper(std::move(clock)); }

    bool completeOnDisk() const {
        return ombrisonic::LocalModelCheck::inspect(ombrisonic::AsrModels::defaultCacheDirectory(AsrModelVersion::v3),
                                                    AsrModelVersion::v3)
                   .kind == ombrisonic::LocalModelState::Kind::complete;
    }

    std::vector<ModelInstallState> historySoFar() {
        return main.call([&] { return history; });
    }

    const tvtest::InstalledExports installed{tvtest::fixturePath("asr/export-v3")};
    const std::map<std::string, std::string> files =
        dltest::readFolderFiles(tvtest::fixturePath("asr/export-v3"));
};

struct FailureCase {
    const char* cause;
    std::function<void()> breakIt;
    std::function<void()> mendIt;
    std::string logged;  // the start of the reason in the log line
    std::string shown;   // what the user reads next to Retry
    std::string alsoLogged = {};  // a line the download writes before
};

TEST_F(ModelInstallTest, EachFailureIsLoggedWithItsReasonShownNextToRetryAndRetryCompletesOnceTheCauseIsGone) {
    const std::string vocabulary = exports::vocabularyFile;
    const std::string encoder = exports::encoderFile;
    std::string otherVocabulary = files.at(vocabulary);
    otherVocabulary[otherVocabulary.size() / 2] ^= 0x20;
    std::optional<FileSizeLimit> limit;
    std::optional<tvtest::RefusingAddress> refusing;
    const auto mended = [&] { publishAll(); };
    const std::vector<FailureCase> cases{
        {"a server error on one file, every attempt",
         [&] { serve(vocabulary, [](dltest::FakeFile& f) { f.failStatus = 500; }); }, mended,
         "HTTP 500 for vocab.txt after retries",
         "The model host is having trouble (HTTP 500 for vocab.txt). Wait a while, then press Retry."},
        {"a file the host does not have", [&] { serve(encoder, [](dltest::FakeFile& f) { f.failStatus = 404; }); },
         mended, "HTTP 404 for encoder-model.int8.onnx",
         "The model host refused the download (HTTP 404 for encoder-model.int8.onnx). Try again later; if it "
         "keeps refusing, update Talvero Vurer."},
        // The listing's error page is no listing: the log names the status.
        {"a file list the host does not have",
         [&] { hub.answer(dltest::FakeHub::treeTarget(kRepository, kRevision, ""), {{404, {}, "{}"}}); }, mended,
         "unusable answer", "The model host gave an answer that could not be used. Wait a while, then press Retry.",
         "Listing of repo root answered HTTP 404"},
        {"a full disk (a file-size limit ends the writes at 34,816 bytes)", [&] { limit.emplace(34816); },
         [&] { limit.reset(); }, "no space: ",
         "There is not enough free space on this computer for the model. Free up some disk space, then press "
         "Retry."},
        {"no connection to the host",
         [&] {
             refusing.emplace();
             registryAt(refusing->baseURL());
         },
         [&] { registryAt(hub.baseURL()); }, "could not connect to the model host",
         "The network connection failed: could not connect to the model host. Check this computer's connection, "
         "then press Retry."},
        {"a transfer that stalls past the watchdog on every attempt",
         [&] {
             useClock(std::make_shared<FastClock>(100));
             serve(vocabulary, [](dltest::FakeFile& f) { f.stallAfter = 1000; });
         },
         [&] {
             useClock(sleeper);
             publishAll();
         },
         "no data for 120 s on vocab.txt after retries",
         "The download of vocab.txt received no data for 120 seconds. Check this computer's connection, then "
         "press Retry."},
        {"a file that is not the model's",
         [&] { serve(vocabulary, [&](dltest::FakeFile& f) { f.body = otherVocabulary; }); }, mended,
         "verification failed: vocab.txt does not match its pinned file",
         "A downloaded file did not match the model (vocab.txt). It was removed; press Retry to download it again."},
    };
    makeStore();
    const ModelDescriptor& v3 = row("parakeet-v3");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.cause);
        main.call([&] { store->remove(v3); });
        platform::log::forgetRepeatedRecords();
        c.breakIt();
        tvtest::TerminalCapture terminal;
        {
            const tvtest::StandardErrorOn onTerminal(terminal.terminal());
            installAndWait("parakeet-v3");
        }
        c.mendIt();
        const ModelInstallState state = stateOf("parakeet-v3");
        ASSERT_TRUE(std::holds_alternative<ModelInstallState::Failed>(state.value));
        EXPECT_EQ(std::get<ModelInstallState::Failed>(state.value).message, c.shown);
        const std::string log = terminal.drain();
        EXPECT_NE(log.find("models: installing parakeet-v3 failed: " + c.logged), std::string::npos) << log;
        if (!c.alsoLogged.empty()) EXPECT_NE(log.find(c.alsoLogged), std::string::npos) << log;
        // Nothing half-written counts as installed.
        EXPECT_FALSE(completeOnDisk());
        EXPECT_EQ(main.call([&] { return store->installedIDs.get().count("parakeet-v3"); }), 0u);

        installAndWait("parakeet-v3");  // Retry
        EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::installed());
        EXPECT_TRUE(completeOnDisk());
    }
}

TEST_F(ModelInstallTest, TheBarRunsThroughTheDownloadAndTheHashCheckTo100) {
    makeStore();
    main.call([&] { history.clear(); });
    installAndWait("parakeet-v3");
    const auto states = historySoFar();
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.back(), ModelInstallState::installed());
    double previous = 0;
    double top = 0;
    bool downloaded = false;
    bool verified = false;
    for (size_t i = 0; i + 1 < states.size(); ++i) {
        const auto* step = std::get_if<ModelInstallState::Downloading>(&states[i].value);
        ASSERT_NE(step, nullptr);
        EXPECT_GE(step->fraction, previous) << step->phase;
        previous = step->fraction;
        top = std::max(top, step->fraction);
        downloaded = downloaded || step->phase == "Downloading model";
        if (step->phase == "Verifying files") {
            verified = true;
            EXPECT_GE(step->fraction, ombrisonic::LocalModelCheck::kFetchedShare);
        } else {
            EXPECT_FALSE(verified) << "the download went on after the check began: " << step->phase;
        }
    }
    EXPECT_TRUE(downloaded);
    EXPECT_TRUE(verified);
    EXPECT_EQ(top, 1.0);
}

TEST_F(ModelInstallTest, AStallSaysTheDownloadWaitsForTheNetworkUntilBytesFlowAgain) {
    // The watchdog and the retry wait move only when the test moves the clock.
    const auto clock = std::make_shared<platform::ManualSleeper>(platform::ManualSleeper::Mode::held);
    useClock(clock);
    constexpr std::int64_t kSentBeforeStall = 40000;
    serve(exports::vocabularyFile, [&](dltest::FakeFile& f) {
        f.stallAfter = kSentBeforeStall;
        f.stallingAnswers = 1;
    });
    // Where the bar stands once those bytes are in: the files before it and
    // the stalled one's first bytes, of all the pinned bytes.
    std::int64_t before = 0;
    std::int64_t total = 0;
    for (const auto& [name, bytes] : files) {
        total += static_cast<std::int64_t>(bytes.size());
        if (name < std::string(exports::vocabularyFile)) before += static_cast<std::int64_t>(bytes.size());
    }
    const double stalledAt = ombrisonic::LocalModelCheck::kFetchedShare *
                             static_cast<double>(before + kSentBeforeStall) / static_cast<double>(total);
    const auto timers = std::make_shared<talvero::ManualTimerScheduler>();
    makeStore({}, timers);
    std::promise<void> finished;
    main.call([&] { store->install(row("parakeet-v3"), [&] { finished.set_value(); }); });
    const auto showsBytesOfTheStalledFile = [&] {
        const ModelInstallState state = store->installState(row("parakeet-v3"));
        const auto* step = std::get_if<ModelInstallState::Downloading>(&state.value);
        return hub.stalls() > 0 && step && step->phase == "Downloading model" && step->fraction >= stalledAt - 1e-9;
    };
    ASSERT_TRUE(main.waitUntil(showsBytesOfTheStalledFile, kGuard));
    const ModelInstallState beforeStall = stateOf("parakeet-v3");
    const double fraction = std::get<ModelInstallState::Downloading>(beforeStall.value).fraction;

    // Four seconds without a byte say nothing yet; the fifth says it waits.
    main.call([&] { timers->advance(4s); });
    EXPECT_EQ(stateOf("parakeet-v3"), beforeStall);
    main.call([&] { timers->advance(1s); });
    EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::downloading(fraction, ModelStore::kWaitingText));

    // The watchdog cuts the transfer, the retry resumes it, and the bar moves on.
    clock->advance(121s);
    ASSERT_TRUE(clock->waitForSleeping(1, kGuard));
    clock->advance(1s);
    ASSERT_EQ(finished.get_future().wait_for(kGuard), std::future_status::ready);
    EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::installed());
    const auto states = historySoFar();
    const auto waiting = std::find(states.begin(), states.end(),
                                   ModelInstallState::downloading(fraction, ModelStore::kWaitingText));
    ASSERT_NE(waiting, states.end());
    const bool movedOn = std::any_of(waiting + 1, states.end(), [&](const ModelInstallState& state) {
        const auto* step = std::get_if<ModelInstallState::Downloading>(&state.value);
        return step && step->fraction > fraction && step->phase != ModelStore::kWaitingText;
    });
    EXPECT_TRUE(movedOn) << "the bar never left the waiting state";
    main.call([&] { EXPECT_EQ(timers->activeCount(), 0u); });  // no timer left once nothing installs
    const auto resumed = hub.last(dltest::FakeHub::resolveTarget(kRepository, kRevision, exports::vocabularyFile));
    ASSERT_TRUE(resumed.has_value());
    EXPECT_EQ(resumed->header("range"), "bytes=" + std::to_string(kSentBeforeStall) + "-");
}

// The application quits (its store goes away) while the download is busy
// somewhere; the next start's store shows the partial download and resumes it.
struct QuitCase {
    const char* during;
    std::function<void(dltest::FakeFile&)> serveAs;
    std::function<bool(const dltest::FakeHub&, const platform::ManualSleeper&)> reached;
    bool resumesTheFile;  // the file's own partial bytes are asked for with a range
};

TEST_F(ModelInstallTest, AStoreThatGoesAwayStopsItsDownloadAndTheNextStoreShowsAndResumesIt) {
    const auto clock = std::make_shared<platform::ManualSleeper>(platform::ManualSleeper::Mode::held);
    useClock(clock);
    const std::vector<QuitCase> cases{
        {"a throttled transfer",
         [](dltest::FakeFile& f) {
             f.chunkSize = 512;
             f.chunkDelay = 20ms;
         },
         [](const dltest::FakeHub& hub, const platform::ManualSleeper&) {
             for (const auto& request : hub.requests()) {
                 if (request.target.find(exports::vocabularyFile) != std::string::npos) return true;
             }
             return false;
         },
         true},
        {"a stalled transfer", [](dltest::FakeFile& f) { f.stallAfter = 30000; },
         [](const dltest::FakeHub& hub, const platform::ManualSleeper&) { return hub.stalls() > 0; }, true},
        {"the wait before a retry", [](dltest::FakeFile& f) { f.failStatus = 500; },
         [](const dltest::FakeHub&, const platform::ManualSleeper& sleeping) { return sleeping.sleeping() > 0; },
         false},
    };
    const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(AsrModelVersion::v3);
    const fs::path partial = folder / (std::string(exports::vocabularyFile) + ".partial");
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.during);
        fs::remove_all(folder);
        publishAll();
        serve(exports::vocabularyFile, c.serveAs);
        makeStore();
        std::promise<void> ended;
        main.call([&] { store->install(row("parakeet-v3"), [&] { ended.set_value(); }); });
        const auto deadline = std::chrono::steady_clock::now() + kGuard;
        while (!c.reached(hub, *clock) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
        ASSERT_TRUE(c.reached(hub, *clock));
        if (c.resumesTheFile) {
            // Some of the file has reached the disk.
            const auto hasBytes = [&] {
                std::error_code error;
                return fs::file_size(partial, error) > 0 && !error;
            };
            ASSERT_TRUE(main.waitUntil(hasBytes, kGuard));
        }

        // Quit: the store goes; its destruction stops the download and waits for it.
        const auto started = std::chrono::steady_clock::now();
        auto gone = std::async(std::launch::async, [&] {
            main.call([&] {
                subscription.reset();
                store.reset();
            });
        });
        ASSERT_EQ(gone.wait_for(kGuard), std::future_status::ready) << "the download kept the store alive";
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                started);
        ASSERT_EQ(ended.get_future().wait_for(kGuard), std::future_status::ready);
        std::cout << "[ figures  ] " << c.during << ": the store went in " << took.count() << " ms\n";
        const auto requestsAfterQuit = hub.requests().size();
        EXPECT_FALSE(completeOnDisk());
        const auto partialBytes = c.resumesTheFile ? fs::file_size(partial) : 0;

        // The next start: the row shows how far the download got, and Resume goes on from there.
        publishAll();
        useClock(sleeper);
        makeStore();
        EXPECT_EQ(hub.requests().size(), requestsAfterQuit) << "nothing is fetched before the user asks";
        const ModelInstallState shown = stateOf("parakeet-v3");
        const auto* paused = std::get_if<ModelInstallState::Partial>(&shown.value);
        ASSERT_NE(paused, nullptr);
        EXPECT_GT(paused->fraction, 0.0);
        EXPECT_LT(paused->fraction, ombrisonic::LocalModelCheck::kFetchedShare);
        main.call([&] { history.clear(); });
        installAndWait("parakeet-v3");
        EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::installed());
        ASSERT_FALSE(historySoFar().empty());
        EXPECT_EQ(historySoFar().front(),
                  ModelInstallState::downloading(paused->fraction, "Contacting the model host"));
        if (c.resumesTheFile) {
            const auto request =
                hub.last(dltest::FakeHub::resolveTarget(kRepository, kRevision, exports::vocabularyFile));
            ASSERT_TRUE(request.has_value());
            EXPECT_EQ(request->header("range"), "bytes=" + std::to_string(partialBytes) + "-");
            EXPECT_EQ(request->header("if-range"), "\"v1\"");
        }
        useClock(clock);
        main.call([&] {
            subscription.reset();
            store.reset();
        });
    }
}

}  // namespace install_tests
}  // namespace model_store_tests
