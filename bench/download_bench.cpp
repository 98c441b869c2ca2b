// Download throughput over loopback: a 256 MiB file through the download
// module's streaming transfer (partial file, progress, stall watchdog)
// against a bare libcurl transfer of the same file from the same server into
// a file, timed alternately (and in alternating order) in each iteration. Goal: ours_over_bare (our
// throughput over the bare one) at least 0.95.
//
// Recovery of a small in-memory fetch (4 KiB) whose body stalls half way: the
// injected-clock seconds from the stall to the retry's request (goal: at most
// 30) and the bytes sent again per byte already held (goal: 0, a resume).

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/StreamingDownload.h"
#include "platform/concurrency/ManualSleeper.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kFileBytes = 256u << 20;

// A loopback server handing out one file from memory, in 1 MiB pieces.
class FileServer {
public:
    FileServer() : body_(kFileBytes, 'x') {
        for (std::size_t i = 0; i < body_.size(); i += 4096) body_[i] = static_cast<char>(i / 4096);
        server_.Get("/file.bin", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                body_.size(), "application/octet-stream",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(body_.data() + offset, std::min<std::size_t>(length, 1u << 20));
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FileServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/file.bin"; }

private:
    std::string body_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// The baseline: libcurl's defaults, the body written with stdio.
void bareTransfer(const std::string& url, const std::filesystem::path& target) {
    std::FILE* file = std::fopen(target.c_str(), "wb");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    std::fclose(file);
}

void BM_Download256MiB(benchmark::State& state) {
    const FileServer server;
    const tvtest::ScratchDir folder;
    const ombrisonic::SessionConfiguration direct{};
    ombrisonic::HttpRequest request;
    request.url = server.url();
    Clock::duration ours{0};
    Clock::duration bare{0};
    bool oursFirst = true;
    for (auto _ : state) {
        // Alternate the order, so that neither side always meets the other's write-back.
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            if ((turn == 0) == oursFirst) {
                const auto response = ombrisonic::streamDownload(request, folder / "ours.partial", 0, "file.bin", 1,
                                                                 5.0, direct, [](int64_t, int64_t) {}, {});
                ours += Clock::now() - start;
                if (response.statusCode != 200 || std::filesystem::file_size(folder / "ours.partial") != kFileBytes) {
                    state.SkipWithError("our transfer came back incomplete");
                    return;
                }
            } else {
                bareTransfer(server.url(), folder / "bare.bin");
                bare += Clock::now() - start;
            }
        }
        oursFirst = !oursFirst;
        std::filesystem::remove(folder / "ours.partial");
        std::filesystem::remove(folder / "bare.bin");
    }
    const double bytes = static_cast<double>(kFileBytes) * static_cast<double>(state.iterations());
    const double oursRate = bytes / std::chrono::duration<double>(ours).count();
    const double bareRate = bytes / std::chrono::duration<double>(bare).count();
    state.counters["ours_MiB_per_s"] = oursRate / (1 << 20);
    state.counters["bare_MiB_per_s"] = bareRate / (1 << 20);
    state.counters["ours_over_bare"] = oursRate / bareRate;
}
BENCHMARK(BM_Download256MiB)->Unit(benchmark::kMillisecond)->Iterations(10);

constexpr std::size_t kSmallBytes = 4096;
constexpr std::size_t kStallAt = kSmallBytes / 2;

// Serves a 4 KiB body; the first answer of each round sends half of it and
// hangs, later ones honour "Range: bytes=N-".
class StallingServer {
public:
    StallingServer() : body_(kSmallBytes, 'v') {
        server_.Get("/small.json", [this](const httplib::Request& request, httplib::Response& response) {
            // The server answers the range itself; the library must not apply it again.
            const_cast<httplib::Request&>(request).ranges.clear();
            std::size_t offset = 0;
            const std::string range = request.get_header_value("Range");
            if (range.rfind("bytes=", 0) == 0 && range.back() == '-') {
                offset = std::stoul(range.substr(6, range.size() - 7));
                response.status = 206;
                response.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" +
                                                         std::to_string(kSmallBytes - 1) + "/" +
                                                         std::to_string(kSmallBytes));
            }
            const bool stalls = answers_.fetch_add(1) == 0;
            if (!stalls) resentBytes_ = offset < kStallAt ? kStallAt - offset : 0;
            response.set_header("ETag", "\"v1\"");
            response.set_content_provider(
                kSmallBytes - offset, "application/json",
                [this, offset, stalls](std::size_t sent, std::size_t, httplib::DataSink& sink) {
                    if (stalls && sent >= kStallAt) {
                        stalled_ = true;
                        while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        return false;
                    }
                    const std::size_t end = stalls ? kStallAt : kSmallBytes - offset;
                    return sink.write(body_.data() + offset + sent, end - sent);
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StallingServer() {
        released_ = true;
        server_.stop();
        thread_.join();
    }
    void startRound() {
        answers_ = 0;
        stalled_ = false;
        released_ = false;
    }
    void release() { released_ = true; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/small.json"; }
    std::size_t answers() const { return answers_; }
    bool stalled() const { return stalled_; }
    std::size_t resentBytes() const { return resentBytes_; }

private:
    std::string body_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<std::size_t> answers_{0};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> released_{false};
    std::atomic<std::size_t> resentBytes_{0};
};

void BM_StalledSmallFetchRecovery(benchmark::State& state) {
    StallingServer server;
    double recoverSeconds = 0;
    double resent = 0;
    for (auto _ : state) {
        server.startRound();
        auto clock = std::make_shared<platform::ManualSleeper>();
        ombrisonic::DownloadUtils::setSleeper(clock);
        std::string body;
        std::atomic<bool> done{false};
        std::stop_source guard;
        std::thread fetch([&] {
            try {
                body = ombrisonic::ModelHub::fetchFile(server.url(), "small.json", 4, 1.0, guard.get_token());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "fetch failed: %s\n", e.what());
            }
            done = true;
        });
        while (!server.stalled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Injected time moves a second at a time, each given a moment of real time to act on.
        int seconds = 0;
        while (server.answers() < 2 && !done && seconds < 600) {
            clock->advance(std::chrono::seconds(1));
            ++seconds;
            for (int i = 0; i < 20 && server.answers() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 5000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        guard.request_stop();
        server.release();
        fetch.join();
        if (body.size() != kSmallBytes) {
            state.SkipWithError("the fetch did not recover the whole body");
            break;
        }
        recoverSeconds += seconds;
        resent += static_cast<double>(server.resentBytes());
    }
    ombrisonic::DownloadUtils::setSleeper(nullptr);
    const double rounds = static_cast<double>(state.iterations());
    state.counters["recover_injected_s"] = recoverSeconds / rounds;
    state.counters["resent_per_held_byte"] = resent / rounds / static_cast<double>(kStallAt);
}
BENCHMARK(BM_StalledSmallFetchRecovery)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
