#pragma once
// A model hub on 127.0.0.1 (ephemeral port) for the tests: tree listings with
// Link pagination, resolve URLs with Range/If-Range/ETag, scripted answers,
// slow and stalled bodies. Every request is recorded.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dltest {

struct HubAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct FakeFile {
    std::string body;
    std::string etag = "\"v1\"";
    std::optional<std::string> lastModified;
    std::string contentType = "application/octet-stream";
    bool honourRange = true;
    std::chrono::milliseconds chunkDelay{0};
    size_t chunkSize = 16 * 1024;
    std::optional<size_t> stallAfter;  // send this many bytes, then hang

    static FakeFile of(std::string body, std::string etag = "\"v1\"") {
        FakeFile file;
        file.body = std::move(body);
        file.etag = std::move(etag);
        return file;
    }
};

struct RecordedRequest {
    std::string target;
    std::map<std::string, std::string> headers;  // names lower-cased

    std::optional<std::string> header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        if (it == headers.end()) return std::nullopt;
        return it->second;
    }
};

class FakeHub {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    FakeHub() {
        server_.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeHub() {
        stopping_->store(true);
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    FakeHub(const FakeHub&) = delete;
    FakeHub& operator=(const FakeHub&) = delete;

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    void route(const std::string& target, Handler handler) {
        std::lock_guard lock(mutex_);
        routes_[target] = std::move(handler);
    }

    // Answers in order; the last one repeats.
    void answer(const std::string& target, std::vector<HubAnswer> script) {
        auto state = std::make_shared<std::pair<std::mutex, std::vector<HubAnswer>>>();
        state->second = std::move(script);
        auto index = std::make_shared<size_t>(0);
        route(target, [state, index](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(state->first);
            const HubAnswer& a = state->second[std::min(*index, state->second.size() - 1)];
            ++*index;
            response.status = a.status;
            std::string type = "application/json";
            for (const auto& [name, value] : a.headers) {
                if (name == "Content-Type") {
                    type = value;
                } else {
                    response.set_header(name, value);
                }
            }
            response.set_content(a.body, type);
        });
    }

    static std::string resolveTarget(const std::string& repoId, const std::string& revision, const std::string& path) {
        return "/" + repoId + "/resolve/" + revision + "/" + path;
    }
    static std::string treeTarget(const std::string& repoId, const std::string& revision, const std::string& folder) {
        return "/api/models/" + repoId + "/tree/" + revision + (folder.empty() ? "" : "/" + folder);
    }

    void serveFile(const std::string& repoId, const std::string& revision, const std::string& path, FakeFile file) {
        auto shared = std::make_shared<FakeFile>(std::move(file));
        route(resolveTarget(repoId, revision, path), [this, shared](const httplib::Request& request,
                                                                   httplib::Response& response) {
            serve(*shared, request, response);
        });
    }

    void serveTree(const std::string& repoId, const std::string& revision, const std::string& folder,
                   const nlohmann::json& entries) {
        answer(treeTarget(repoId, revision, folder), {HubAnswer{200, {}, entries.dump()}});
    }

    static nlohmann::json fileEntry(const std::string& path, int64_t size, const std::string& oid = "",
                                    const std::string& lfsOid = "") {
        nlohmann::json entry = {{"type", "file"}, {"path", path}, {"size", size}};
        if (!oid.empty()) entry["oid"] = oid;
        if (!lfsOid.empty()) entry["lfs"] = {{"oid", lfsOid}, {"size", size}};
        return entry;
    }
    static nlohmann::json folderEntry(const std::string& path) { return {{"type", "directory"}, {"path", path}}; }

    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t count(const std::string& target) const {
        const auto all = requests();
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [&](const RecordedRequest& r) { return r.target == target; }));
    }
    std::optional<RecordedRequest> last(const std::string& target) const {
        const auto all = requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->target == target) return *it;
        }
        return std::nullopt;
    }

private:
    void handle(const httplib::Request& request, httplib::Response& response) {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            RecordedRequest recorded{request.target, {}};
            for (const auto& [name, value] : request.headers) {
                std::string lower = name;
                std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
                recorded.headers[lower] = value;
            }
            requests_.push_back(std::move(recorded));
            auto it = routes_.find(request.target);
            if (it != routes_.end()) handler = it->second;
        }
        // The fake answers ranges itself, so the library must not apply them again.
        const_cast<httplib::Request&>(request).ranges.clear();
        if (!handler) {
            response.status = 404;
            response.set_content("{\"error\":\"not found\"}", "application/json");
            return;
        }
        handler(request, response);
    }

    void serve(const FakeFile& file, const httplib::Request& request, httplib::Response& response) {
        size_t offset = 0;
        int status = 200;
        const std::string range = request.get_header_value("Range");
        if (file.honourRange && range.rfind("bytes=", 0) == 0 && range.back() == '-') {
            const size_t start = std::stoul(range.substr(6, range.size() - 7));
            const std::string ifRange = request.get_header_value("If-Range");
            const bool validatorMatches =
                ifRange.empty() || ifRange == file.etag || (file.lastModified && ifRange == *file.lastModified);
            if (validatorMatches) {
                if (start >= file.body.size()) {
                    response.status = 416;
                    response.set_header("Content-Range", "bytes */" + std::to_string(file.body.size()));
                    return;
                }
                offset = start;
                status = 206;
                response.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                         std::to_string(file.body.size() - 1) + "/" +
                                                         std::to_string(file.body.size()));
            }
        }
        response.status = status;
        if (!file.etag.empty()) response.set_header("ETag", file.etag);
        if (file.lastModified) response.set_header("Last-Modified", *file.lastModified);
        const size_t length = file.body.size() - offset;
        auto stopping = stopping_;
        response.set_content_provider(
            length, file.contentType,
            [file, offset, stopping](size_t sent, size_t, httplib::DataSink& sink) {
                if (file.stallAfter && sent >= *file.stallAfter) {
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (!stopping->load() && std::chrono::steady_clock::now() < deadline) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                    return false;
                }
                if (file.chunkDelay.count() > 0) std::this_thread::sleep_for(file.chunkDelay);
                size_t chunk = std::min(file.chunkSize, file.body.size() - offset - sent);
                if (file.stallAfter) chunk = std::min(chunk, *file.stallAfter - sent);
                sink.write(file.body.data() + offset + sent, chunk);
                return true;
            });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    std::vector<RecordedRequest> requests_;
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace dltest
