// Download throughput over loopback: a 256 MiB file through the download
// module's streaming transfer (partial file, progress, stall watchdog)
// against a bare libcurl transfer of the same file from the same server into
// a file, timed alternately (and in alternating order) in each iteration. Goal: ours_over_bare (our
// throughput over the bare one) at least 0.95.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "ombrisonic/download/StreamingDownload.h"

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

}  // namespace

BENCHMARK_MAIN();
