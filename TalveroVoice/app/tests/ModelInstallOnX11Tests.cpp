// Installing the speech model in the whole application, as a new user does
// it from the Models page (on Xvfb with openbox, a private session bus and
// sound server, a fresh home), against a local model hub on 127.0.0.1 that
// serves the fixture model's pinned files and can throttle, stall or refuse
// a file. What the user reads is taken from the screen as assistive
// technologies see it, and buttons are pressed the way they press them.
//
// - Quit (Ctrl+Q) during a download or a stall ends the process at once;
//   the next start shows the partial download, and Resume goes on from it
//   with Range and If-Range.
// - A failed install (a server error, a missing file, a full disk) is logged
//   with its reason, says why next to Retry, and Retry completes once the
//   cause is gone.
// - Home and the welcome guide say a model is still needed until one is installed.
#include "AccessibleView.h"
#include "FakeHub.h"
#include "HubFixture.h"
#include "Microphone.h"
#include "RunningApplication.h"
#include "UserHome.h"
#include "Waiting.h"
#include "X11Desktop.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>

namespace model_install_on_x11 {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The export the application downloads for the v3 row, at its pinned revision.
const char* const kRepository = "istupakov/parakeet-tdt-0.6b-v3-onnx";
const char* const kRevision = "8f23f0c03c8761650bdb5b40aaf3e40d2c15f1ce";
// The last and largest file of the install.
const char* const kVocabulary = "vocab.txt";

// The fixture model's files, as the test build pins them.
std::map<std::string, std::string> modelFiles() {
    return dltest::readFolderFiles(tvtest::fixturePath("asr/export-spoken"));
}

// The application's own Quit, on the server's keyboard.
apptest::UserKey ctrlQ() { return {{}, {KEY_LEFTCTRL, KEY_Q}}; }

// The percentage at the end of a progress label ("Downloading model · 63%").
int percentOf(const std::string& label) {
    const auto dot = label.rfind(' ');
    return dot == std::string::npos ? -1 : std::atoi(label.c_str() + dot + 1);
}

class ModelInstallOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.ready()) << desktop.problem();
        ASSERT_TRUE(microphone.ready());
        ASSERT_TRUE(view.ready()) << view.problem();
        dltest::publishFiles(hub, kRepository, kRevision, files);
    }

    // Serves one file again with changes made to it (throttled, stalling, failing).
    void serve(const std::string& name, const std::function<void(dltest::FakeFile&)>& change) {
        dltest::FakeFile file = dltest::FakeFile::of(files.at(name));
        change(file);
        hub.serveFile(kRepository, kRevision, name, file);
    }

    apptest::LaunchOptions launch(const std::string& section, apptest::ChildProcess::Limits limits = {}) {
        apptest::LaunchOptions options{{"--section", section}, view.environment(), limits};
        options.environment["REGISTRY_URL"] = hub.baseURL();
        return options;
    }

    std::optional<std::string> lastRangeOf(const std::string& name) const {
        const auto request = hub.last(dltest::FakeHub::resolveTarget(kRepository, kRevision, name));
        return request ? request->header("range") : std::nullopt;
    }

    const std::map<std::string, std::string> files = modelFiles();
    apptest::X11Desktop desktop{{.windowManager = true}};
    apptest::Microphone microphone;
    apptest::AccessibleView view{desktop};
    dltest::FakeHub hub;
};

struct QuitCase {
    const char* id;
    const char* name;
    std::function<void(dltest::FakeFile&)> serveAs;  // the vocabulary, the file the quit comes during
    // Shown before the quit: how far the bar got, or that the download waits.
    const char* progressBeforeQuit;
    int leastPercentBeforeQuit;
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class QuitDuringAnInstall : public ModelInstallOnX11, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitDuringAnInstall, QuitEndsTheProcessAtOnceAndTheNextStartShowsAndResumesThePartialDownload) {
    const QuitCase& c = GetParam();
    serve(kVocabulary, c.serveAs);
    const apptest::UserHome home({.modelInstalled = false});
    const fs::path partial = home.modelFolder() / (std::string(kVocabulary) + ".partial");
    std::uintmax_t partialBytes = 0;
    {
        apptest::RunningApplication app(desktop, home, microphone, launch("models"));
        ASSERT_TRUE(app.waitUntilReady());
        ASSERT_TRUE(view.waitForText(app.pid(), "NO MODELS"));
        ASSERT_TRUE(view.press(app.pid(), "Install"));  // the first row: Parakeet TDT v3
        // The bar moves past half while the last file arrives (no share kept for a step that never comes),
        // or says the download waits once nothing arrives.
        const auto progressed = [&] {
            return percentOf(view.textStartingWith(app.pid(), c.progressBeforeQuit)) >= c.leastPercentBeforeQuit;
        };
        ASSERT_TRUE(apptest::waitUntil(progressed, apptest::kStepDeadline,
                                       std::string(c.progressBeforeQuit) + std::to_string(c.leastPercentBeforeQuit) +
                                           "% or more",
                                       [&] { return view.describe(app.pid()); }));
        ASSERT_TRUE(apptest::waitUntil(
            [&] {
                std::error_code error;
                return fs::file_size(partial, error) > 0 && !error;
            },
            apptest::kStepDeadline, "bytes of the vocabulary on disk"));

        const auto quitAt = std::chrono::steady_clock::now();
        app.tap(ctrlQ());
        ASSERT_TRUE(app.waitForExit(60s)) << "Quit did not end the application";
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quitAt);
        std::printf("[ figures  ] quit during %s: the process ended %lld ms after Ctrl+Q\n", c.name,
                    static_cast<long long>(took.count()));
        EXPECT_EQ(app.status(), std::optional<int>(0)) << app.statusText();
        EXPECT_TRUE(::kill(-app.pid(), 0) == -1 && errno == ESRCH) << "a process of the application is left";
        EXPECT_EQ(app.logCount("models: installing parakeet-v3 stopped"), 1) << app.log();
        EXPECT_EQ(app.logCount("models: installed parakeet-v3"), 0);
        ASSERT_TRUE(fs::exists(partial));
        partialBytes = fs::file_size(partial);
        EXPECT_LT(partialBytes, files.at(kVocabulary).size());
        EXPECT_TRUE(fs::exists(fs::path(partial.string() + ".etag")));
    }

    // The next start: the row shows how far the download got and offers Resume, which goes on from there.
    dltest::publishFiles(hub, kRepository, kRevision, files);
    const auto requestsBefore = hub.requests().size();
    apptest::RunningApplication app(desktop, home, microphone, launch("models"));
    ASSERT_TRUE(app.waitUntilReady());
    ASSERT_TRUE(view.waitForText(app.pid(), "Resume"));
    const std::string paused = view.textStartingWith(app.pid(), "Paused · ");
    EXPECT_GT(percentOf(paused), 0) << view.describe(app.pid());
    EXPECT_EQ(hub.requests().size(), requestsBefore) << "nothing is fetched before the user asks";
    ASSERT_TRUE(view.press(app.pid(), "Resume"));
    ASSERT_TRUE(app.waitForLog("models: installed parakeet-v3"));
    EXPECT_EQ(lastRangeOf(kVocabulary), "bytes=" + std::to_string(partialBytes) + "-");
    const auto request = hub.last(dltest::FakeHub::resolveTarget(kRepository, kRevision, kVocabulary));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->header("if-range"), "\"v1\"");
    ASSERT_TRUE(apptest::waitUntil([&] { return !view.shows(app.pid(), "NO MODELS"); }, apptest::kStepDeadline,
                                   "the installed model's size in the header"));
    EXPECT_FALSE(view.shows(app.pid(), "Resume"));
}

INSTANTIATE_TEST_SUITE_P(
    WhileTheVocabularyArrives, QuitDuringAnInstall,
    ::testing::Values(QuitCase{"Throttled", "a throttled transfer",
                               [](dltest::FakeFile& file) {
                                   file.chunkSize = 1000;
                                   file.chunkDelay = 100ms;  // 10 kB/s
                               },
                               "Downloading model · ", 60},
                      QuitCase{"Stalled", "a stalled transfer", [](dltest::FakeFile& file) { file.stallAfter = 30000; },
                               "Waiting for the network · ", 1}),
    [](const auto& info) { return std::string(info.param.id); });

struct FailureCase {
    const char* name;
    std::function<void(dltest::FakeFile&)> serveAs;  // the file that fails
    const char* file;
    std::optional<std::uint64_t> fileSizeLimit;  // a full disk
    std::string logged;                          // the reason in the log line
    std::string shown;                           // next to Retry
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class AFailedInstall : public ModelInstallOnX11, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AFailedInstall, IsLoggedWithItsReasonSaysWhyNextToRetryAndRetryCompletesOnceTheCauseIsGone) {
    const FailureCase& c = GetParam();
    serve(c.file, c.serveAs);
    const apptest::UserHome home({.modelInstalled = false});
    apptest::RunningApplication app(desktop, home, microphone, launch("models", {c.fileSizeLimit}));
    ASSERT_TRUE(app.waitUntilReady());
    ASSERT_TRUE(view.waitForText(app.pid(), "Install"));
    ASSERT_TRUE(view.press(app.pid(), "Install"));
    ASSERT_TRUE(view.waitForText(app.pid(), "Retry"));
    EXPECT_TRUE(view.shows(app.pid(), c.shown)) << view.describe(app.pid());
    ASSERT_TRUE(app.waitForLog("models: installing parakeet-v3 failed: "));
    EXPECT_NE(app.lastLogLine("models: installing parakeet-v3 failed: ").find(c.logged), std::string::npos)
        << app.log();
    // Nothing half-written counts as installed.
    EXPECT_TRUE(view.shows(app.pid(), "NO MODELS"));

    // The cause goes (the hub serves the file again, the disk has room again) and the user presses Retry.
    dltest::publishFiles(hub, kRepository, kRevision, files);
    if (c.fileSizeLimit) {
        rlimit room{};
        ::prlimit(app.pid(), RLIMIT_FSIZE, nullptr, &room);
        room.rlim_cur = room.rlim_max;
        ASSERT_EQ(::prlimit(app.pid(), RLIMIT_FSIZE, &room, nullptr), 0);
    }
    ASSERT_TRUE(view.press(app.pid(), "Retry"));
    ASSERT_TRUE(app.waitForLog("models: installed parakeet-v3"));
    ASSERT_TRUE(apptest::waitUntil([&] { return !view.shows(app.pid(), "NO MODELS"); }, apptest::kStepDeadline,
                                   "the installed model's size in the header"));
    EXPECT_FALSE(view.shows(app.pid(), "Retry"));
    EXPECT_FALSE(view.shows(app.pid(), c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, AFailedInstall,
    ::testing::Values(
        FailureCase{"ServerError", [](dltest::FakeFile& file) { file.failStatus = 500; }, "nemo128.onnx", std::nullopt,
                    "HTTP 500 for nemo128.onnx after retries",
                    "The model host is having trouble (HTTP 500 for nemo128.onnx). Wait a while, then press Retry."},
        FailureCase{"MissingFile", [](dltest::FakeFile& file) { file.failStatus = 404; }, "encoder-model.int8.onnx",
                    std::nullopt, "HTTP 404 for encoder-model.int8.onnx",
                    "The model host refused the download (HTTP 404 for encoder-model.int8.onnx). Try again later; if "
                    "it keeps refusing, update Talvero Vurer."},
        // No small file system can be mounted without root here: a file-size
        // limit ends the vocabulary's writes at 64 KiB (EFBIG), as a full disk ends them (ENOSPC).
        FailureCase{"FullDisk", [](dltest::FakeFile&) {}, kVocabulary, 65536, "no space: ",
                    "There is not enough free space on this computer for the model. Free up some disk space, then "
                    "press Retry."}),
    [](const auto& info) { return std::string(info.param.name); });

// Home says a model is still needed until one is installed, and then "Ready".
TEST_F(ModelInstallOnX11, HomeSaysAModelIsNeededUntilOneIsInstalled) {
    const apptest::UserHome home({.modelInstalled = false});
    apptest::RunningApplication app(desktop, home, microphone, launch("home"));
    ASSERT_TRUE(app.waitUntilReady());
    ASSERT_TRUE(view.waitForText(app.pid(), "Model needed"));
    EXPECT_FALSE(view.shows(app.pid(), "Ready"));
    EXPECT_TRUE(view.shows(app.pid(), "Dictation needs a speech model: install Parakeet TDT v3 on the Models page."))
        << view.describe(app.pid());
    EXPECT_TRUE(view.shows(app.pid(), "Install a model"));

    ASSERT_TRUE(view.press(app.pid(), "Models"));
    ASSERT_TRUE(view.waitForText(app.pid(), "Install"));
    ASSERT_TRUE(view.press(app.pid(), "Install"));
    ASSERT_TRUE(app.waitForLog("models: installed parakeet-v3"));
    ASSERT_TRUE(view.press(app.pid(), "Home"));
    ASSERT_TRUE(view.waitForText(app.pid(), "Ready"));
    EXPECT_FALSE(view.shows(app.pid(), "Model needed"));
    EXPECT_FALSE(view.shows(app.pid(), "Install a model"));
}

// The guide's last step says what is still needed while no model is
// installed; once the engine card has installed it, "You're ready.".
TEST_F(ModelInstallOnX11, TheGuidesLastStepSaysAModelIsNeededUntilOneIsInstalled) {
    const apptest::UserHome home({.guideFinished = false, .modelInstalled = false});
    apptest::RunningApplication app(desktop, home, microphone, launch("home"));
    ASSERT_TRUE(app.waitUntilReady());
    ASSERT_TRUE(view.waitForText(app.pid(), "Get started"));
    ASSERT_TRUE(view.press(app.pid(), "Get started"));
    for (const char* step : {"Let Talvero hear you.", "Choose your trigger.", "Install the local engine."}) {
        ASSERT_TRUE(view.waitForText(app.pid(), step));
        ASSERT_TRUE(view.press(app.pid(), "Continue"));
    }
    ASSERT_TRUE(view.waitForText(app.pid(), "Almost ready."));
    EXPECT_FALSE(view.shows(app.pid(), "You\u2019re ready."));
    EXPECT_FALSE(view.textStartingWith(app.pid(), "Dictation needs a speech model: install Parakeet TDT v3").empty())
        << view.describe(app.pid());

    ASSERT_TRUE(view.press(app.pid(), "Back"));
    ASSERT_TRUE(view.waitForText(app.pid(), "Download"));
    ASSERT_TRUE(view.press(app.pid(), "Download"));
    ASSERT_TRUE(view.waitForText(app.pid(), "INSTALLED"));
    ASSERT_TRUE(view.press(app.pid(), "Continue"));
    ASSERT_TRUE(view.waitForText(app.pid(), "You\u2019re ready."));
    EXPECT_FALSE(view.shows(app.pid(), "Almost ready."));
}

}  // namespace model_install_on_x11
