#pragma once
// A model hub on 127.0.0.1 (ephemeral port) for the tests: tree listings with
// Link pagination, resolve URLs with Range/If-Range/ETag, scripted answers,
// slow and stalled bodies. Every request is recorded. Compiled once in
// tv_test_hub (FakeHub.cpp), not in every test file that starts one.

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
    std::optional<size_t> stallingAnswers;  // with stallAfter: only the first this many answers hang
    int failStatus = 0;                     // not 0: answered instead of the body (with a small JSON error)
    std::optional<size_t> failingAnswers;   // with failStatus: only the first this many answers fail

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

    FakeHub();
    ~FakeHub();
    FakeHub(const FakeHub&) = delete;
    FakeHub& operator=(const FakeHub&) = delete;

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    void route(const std::string& target, Handler handler);

    // Answers in order; the last one repeats.
    void answer(const std::string& target, std::vector<HubAnswer> script);

    static std::string resolveTarget(const std::string& repoId, const std::string& revision, const std::string& path) {
        return "/" + repoId + "/resolve/" + revision + "/" + path;
    }
    static std::string treeTarget(const std::string& repoId, const std::string& revision, const std::string& folder) {
        return "/api/models/" + repoId + "/tree/" + revision + (folder.empty() ? "" : "/" + folder);
    }

    void serveFile(const std::string& repoId, const std::string& revision, const std::string& path, FakeFile file);
    void serveTree(const std::string& repoId, const std::string& revision, const std::string& folder,
                   const nlohmann::json& entries);

    static nlohmann::json fileEntry(const std::string& path, int64_t size, const std::string& oid = "",
                                    const std::string& lfsOid = "");
    static nlohmann::json folderEntry(const std::string& path);

    std::vector<RecordedRequest> requests() const;
    size_t count(const std::string& target) const;
    std::optional<RecordedRequest> last(const std::string& target) const;
    // Bodies that have sent their bytes up to stallAfter and now hang.
    size_t stalls() const { return stalls_->load(); }

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    void serve(const FakeFile& file, bool stalls, const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    std::vector<RecordedRequest> requests_;
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<size_t>> stalls_ = std::make_shared<std::atomic<size_t>>(0);
};

}  // namespace dltest
