#pragma once
// Where models come from: the hub's base address, the repository alias and
// revision override tables, the hub URLs built from them, and the proxies
// taken from the environment.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ombrisonic::ModelRegistry {

class Error : public std::runtime_error {
public:
    enum class Code { invalidURL };

    // "Invalid URL construction: " + the text.
    static Error invalidURL(std::string url);

    Code code() const { return code_; }
    const std::string& url() const { return url_; }

private:
    Error(Code code, std::string url, const std::string& message)
        : std::runtime_error(message), code_(code), url_(std::move(url)) {}

    Code code_;
    std::string url_;
};

// Every function below is thread-safe. The settable values are process-wide;
// an embedding program sets them before the first download or load.

// The assigned override, else $REGISTRY_URL (used as is, even empty), else
// $MODEL_REGISTRY_URL, else the built-in hub address. Read anew on every call.
std::string baseURL();
// Wins over the environment from now on.
void setBaseURL(std::string url);

// Repository id (or owner prefix) -> replacement id. Initially empty.
std::map<std::string, std::string> repoAliases();
void setRepoAliases(std::map<std::string, std::string> aliases);

// Repository id (or owner prefix) -> revision to fetch. Initially empty.
std::map<std::string, std::string> revisionOverrides();
void setRevisionOverrides(std::map<std::string, std::string> overrides);

// The id after the alias table: the longest key equal to the id, or followed
// in the id by "/", is replaced by its target.
std::string resolveRepoPath(std::string_view repoId);
// The revision of the longest matching override key, else defaultRevision.
std::string resolveRevision(std::string_view repoId, std::string_view defaultRevision);

// URL texts are plain concatenations on baseURL(): nothing is encoded and no
// "/" is added or removed. A result that is not a well-formed absolute URL
// throws Error::invalidURL with the whole text.

// base + "/api/models/" + resolveRepoPath(repoId) + "/" + path
std::string apiModels(std::string_view repoId, std::string_view path);
// base + "/" + resolveRepoPath(repoId) + "/resolve/" + revision + "/" + filePath
std::string resolveModel(std::string_view repoId, std::string_view filePath, std::string_view revision);
// base + "/api/datasets/" + datasetId + "/" + path (dataset ids are not aliased)
std::string apiDatasets(std::string_view datasetId, std::string_view path);
// base + "/datasets/" + datasetId + "/resolve/" + revision + "/" + filePath
std::string resolveDataset(std::string_view datasetId, std::string_view filePath, std::string_view revision);
// base + "/datasets/" + datasetId + "/resolve/" + revision; never throws.
std::string resolveDatasetBase(std::string_view datasetId, std::string_view revision);

struct ProxyEndpoint {
    std::string host;
    int port = 0;
    bool operator==(const ProxyEndpoint&) const = default;
};

// The proxies the hub session uses for each scheme.
struct ProxyConfiguration {
    std::optional<ProxyEndpoint> https;
    std::optional<ProxyEndpoint> http;
    bool operator==(const ProxyConfiguration&) const = default;
};

// From $https_proxy and $http_proxy (lower case only). A value without a host
// or an explicit port is logged as a warning, credentials masked, and skipped.
// Nothing when neither scheme is usable: the session keeps the system's proxies.
// A user name or password in a value is not used.
std::optional<ProxyConfiguration> proxyConfiguration();

}  // namespace ombrisonic::ModelRegistry
