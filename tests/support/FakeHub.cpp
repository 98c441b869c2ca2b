/*
 * Runs an HTTP server on a loopback port in a background thread and answers GET requests from a
 * table of handlers keyed by request target. Each request is recorded and matched under one mutex,
 * then its handler runs with the mutex released, so a slow answer does not block other requests or
 * the test's own queries. Scripted answers and served files are both handlers placed in that
 * table. File bodies are streamed in chunks and can be made to fail, stall or resume from an
 * offset.
 */
#include "FakeHub.h"

#include <cctype>

namespace dltest {

FakeHub::FakeHub() {
    // One catch-all pattern leaves the matching to handle, so targets can be added while the
    // server is already running.
    server_.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    });
    // Binding before the thread starts makes the port known here; the wait below then holds the
    // constructor until the server is running.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHub::~FakeHub() {
    // Set before stopping, so that a stalled transfer leaves its wait loop; otherwise the join
    // could last until the stall's 20-second limit.
    stopping_->store(true);
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void FakeHub::route(const std::string& target, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[target] = std::move(handler);
}

// Answers are given in order and the last one repeats: with two entries, three requests get
// entries 0, 1 and 1. The script needs at least one entry. Position and script sit behind shared
// pointers because handle copies the handler, and the copies must advance the same position.
void FakeHub::answer(const std::string& target, std::vector<HubAnswer> script) {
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

void FakeHub::serveFile(const std::string& repoId, const std::string& revision, const std::string& path,
                        FakeFile file) {
    auto shared = std::make_shared<FakeFile>(std::move(file));
    auto answers = std::make_shared<std::atomic<size_t>>(0);
    route(resolveTarget(repoId, revision, path),
          [this, shared, answers](const httplib::Request& request, httplib::Response& response) {
              // Counts every request to this route, failed ones included, and both limits compare
              // against it. With failingAnswers 1 and stallingAnswers 2, the first request fails,
              // the second stalls and the third is served whole. A limit that is not set applies
              // to every request.
              const size_t answer = answers->fetch_add(1);
              if (shared->failStatus != 0 && (!shared->failingAnswers || answer < *shared->failingAnswers)) {
                  response.status = shared->failStatus;
                  response.set_content("{\"error\":\"scripted failure\"}", "application/json");
                  return;
              }
              const bool stalls = shared->stallAfter && (!shared->stallingAnswers || answer < *shared->stallingAnswers);
              serve(*shared, stalls, request, response);
          });
}

void FakeHub::serveTree(const std::string& repoId, const std::string& revision, const std::string& folder,
                        const nlohmann::json& entries) {
    answer(treeTarget(repoId, revision, folder), {HubAnswer{200, {}, entries.dump()}});
}

nlohmann::json FakeHub::fileEntry(const std::string& path, int64_t size, const std::string& oid,
                                  const std::string& lfsOid) {
    nlohmann::json entry = {{"type", "file"}, {"path", path}, {"size", size}};
    if (!oid.empty()) entry["oid"] = oid;
    if (!lfsOid.empty()) entry["lfs"] = {{"oid", lfsOid}, {"size", size}};
    return entry;
}

nlohmann::json FakeHub::folderEntry(const std::string& path) { return {{"type", "directory"}, {"path", path}}; }

std::vector<RecordedRequest> FakeHub::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t FakeHub::count(const std::string& target) const {
    // Works on a copy taken under the lock, so the search itself does not hold up the server
    // thread.
    const auto all = requests();
    return static_cast<size_t>(
        std::count_if(all.begin(), all.end(), [&](const RecordedRequest& r) { return r.target == target; }));
}

std::optional<RecordedRequest> FakeHub::last(const std::string& target) const {
    const auto all = requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->target == target) return *it;
    }
    return std::nullopt;
}

void FakeHub::handle(const httplib::Request& request, httplib::Response& response) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        RecordedRequest recorded{request.target, {}};
        for (const auto& [name, value] : request.headers) {
            std::string lower = name;
            // HTTP header names ignore case, so they are stored in lower case and lookups must use
            // that form.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            recorded.headers[lower] = value;
        }
        requests_.push_back(std::move(recorded));
        // The match is exact and the target includes any query string, so a route must be
        // registered with its query. Unmatched requests are recorded too, before they get the 404.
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

void FakeHub::serve(const FakeFile& file, bool stalls, const httplib::Request& request, httplib::Response& response) {
    size_t offset = 0;
    int status = 200;
    const std::string range = request.get_header_value("Range");
    // Only the open-ended form is honoured: "bytes=100-" has 10 characters, so the 3 after the
    // prefix give 100. Other forms get the whole file with status 200.
    if (file.honourRange && range.rfind("bytes=", 0) == 0 && range.back() == '-') {
        const size_t start = std::stoul(range.substr(6, range.size() - 7));
        const std::string ifRange = request.get_header_value("If-Range");
        // If-Range must be absent or equal the ETag or Last-Modified value. On a mismatch the full
        // body is sent with 200, which tells the client to start over.
        const bool validatorMatches =
            ifRange.empty() || ifRange == file.etag || (file.lastModified && ifRange == *file.lastModified);
        if (validatorMatches) {
            // For a 10-byte body, start 10 is already past the end and gives 416, while start 4
            // gives "bytes 4-9/10" and a length of 6.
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
    // The provider runs after this function has returned, so it captures copies and no references
    // to locals.
    auto stopping = stopping_;
    auto stallCount = stalls_;
    const std::optional<size_t> stallAfter = stalls ? file.stallAfter : std::nullopt;
    response.set_content_provider(
        length, file.contentType,
        [file, offset, stopping, stallCount, stallAfter](size_t sent, size_t, httplib::DataSink& sink) {
            // sent counts the bytes of this response, not the position in the file, so a resumed
            // transfer stalls after the same number of bytes as a full one. Returning false ends
            // the transfer short of its announced length.
            if (stallAfter && sent >= *stallAfter) {
                stallCount->fetch_add(1);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!stopping->load() && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                return false;
            }
            if (file.chunkDelay.count() > 0) std::this_thread::sleep_for(file.chunkDelay);
            size_t chunk = std::min(file.chunkSize, file.body.size() - offset - sent);
            // Cuts the chunk so the stall falls on the exact byte: with chunkSize 1000 and
            // stallAfter 1500, it sends 1000, then 500, then stalls.
            if (stallAfter) chunk = std::min(chunk, *stallAfter - sent);
            sink.write(file.body.data() + offset + sent, chunk);
            return true;
        });
}

}  // namespace dltest
