/*
 * Builds model and dataset URLs from a base address, a repository id, a revision and a file path,
 * and reads proxy endpoints from the environment. One settings object behind a mutex holds the
 * base override, the repository aliases and the revision overrides. Setters replace a whole value
 * and getters return copies, so matching and joining happen outside the lock. Model URLs send the
 * id through the alias table, while dataset URLs use it as given. A revision is written as passed
 * in, so a caller wanting the override table applied calls resolveRevision first.
 */
#include "ombrisonic/foundation/ModelRegistry.h"

#include "UrlText.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Environment.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace ombrisonic::ModelRegistry {
namespace {

constexpr const char* kBuiltInBaseURL = "https://huggingface.co";

struct Settings {
    std::mutex mutex;
    std::optional<std::string> baseURLOverride;
    std::map<std::string, std::string> repoAliases;
    std::map<std::string, std::string> revisionOverrides;
};

// The object is never deleted, so its mutex and maps stay usable by code that runs during static
// destruction.
Settings& settings() {
    static Settings* const shared = new Settings();
    return *shared;
}

const AppLogger& logger() {
    static const AppLogger shared("ModelRegistry");
    return shared;
}

// The value of the longest key that equals the id or is followed in it by "/",
// with the rest of the id appended when appendRest is set.
std::optional<std::string> longestKeyMatch(const std::map<std::string, std::string>& table, std::string_view id,
                                           bool appendRest) {
    if (table.empty()) return std::nullopt;
    std::vector<const std::pair<const std::string, std::string>*> entries;
    entries.reserve(table.size());
    for (const auto& entry : table) entries.push_back(&entry);
    // Longest first makes the first hit the most specific: with keys "org/a" and "org/a/b", the id
    // "org/a/b/c" takes the second. Keys of equal length cannot both match one id.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto* a, const auto* b) { return a->first.size() > b->first.size(); });
    for (const auto* entry : entries) {
        const std::string& key = entry->first;
        if (id == key) return entry->second;
        // The slash test keeps key "org/a" from matching "org/ab", and the size test keeps
        // id[key.size()] in range.
        if (id.size() > key.size() && id.substr(0, key.size()) == key && id[key.size()] == '/') {
            // With "org/a" mapped to "mir/b", the id "org/a/x" gives "mir/b/x" when appending and
            // "mir/b" otherwise.
            return appendRest ? entry->second + std::string(id.substr(key.size())) : entry->second;
        }
    }
    return std::nullopt;
}

std::string checked(std::string url) {
    if (!detail::isWellFormedUrl(url)) throw Error::invalidURL(std::move(url));
    return url;
}

// Copies the views at once, because callers pass temporaries such as baseURL() that live only
// until the end of the calling expression.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

std::optional<ProxyEndpoint> proxyFrom(const std::string& variable, std::string_view scheme) {
    const auto value = environmentValue(variable);
    if (!value) return std::nullopt;
    const auto authority = detail::urlAuthority(*value);
    // A value without a host or a port counts as not configured rather than as an error.
    if (!authority || authority->host.empty() || !authority->port) {
        logger().warning(join({"Invalid ", scheme, " proxy URL: ", detail::maskingCredentials(*value)}));
        return std::nullopt;
    }
    logger().info(join({"Configured ", scheme, " proxy: ", authority->host, ":", std::to_string(*authority->port)}));
    return ProxyEndpoint{authority->host, *authority->port};
}

}  // namespace

Error Error::invalidURL(std::string url) {
    // Built before the call below, whose std::move(url) may empty the string before another
    // argument reads it.
    const std::string message = "Invalid URL construction: " + url;
    return Error(Code::invalidURL, std::move(url), message);
}

std::string baseURL() {
    {
        std::lock_guard lock(settings().mutex);
        if (settings().baseURLOverride) return *settings().baseURLOverride;
    }
    // Reached only without an override; REGISTRY_URL wins over MODEL_REGISTRY_URL, and the
    // built-in address comes last.
    if (auto registry = environmentValue("REGISTRY_URL")) return *registry;
    if (auto registry = environmentValue("MODEL_REGISTRY_URL")) return *registry;
    return kBuiltInBaseURL;
}

void setBaseURL(std::string url) {
    std::lock_guard lock(settings().mutex);
    settings().baseURLOverride = std::move(url);
}

std::map<std::string, std::string> repoAliases() {
    std::lock_guard lock(settings().mutex);
    return settings().repoAliases;
}

void setRepoAliases(std::map<std::string, std::string> aliases) {
    std::lock_guard lock(settings().mutex);
    settings().repoAliases = std::move(aliases);
}

std::map<std::string, std::string> revisionOverrides() {
    std::lock_guard lock(settings().mutex);
    return settings().revisionOverrides;
}

void setRevisionOverrides(std::map<std::string, std::string> overrides) {
    std::lock_guard lock(settings().mutex);
    settings().revisionOverrides = std::move(overrides);
}

std::string resolveRepoPath(std::string_view repoId) {
    return longestKeyMatch(repoAliases(), repoId, true).value_or(std::string(repoId));
}

std::string resolveRevision(std::string_view repoId, std::string_view defaultRevision) {
    return longestKeyMatch(revisionOverrides(), repoId, false).value_or(std::string(defaultRevision));
}

std::string apiModels(std::string_view repoId, std::string_view path) {
    return checked(join({baseURL(), "/api/models/", resolveRepoPath(repoId), "/", path}));
}

std::string resolveModel(std::string_view repoId, std::string_view filePath, std::string_view revision) {
    return checked(join({baseURL(), "/", resolveRepoPath(repoId), "/resolve/", revision, "/", filePath}));
}

std::string apiDatasets(std::string_view datasetId, std::string_view path) {
    return checked(join({baseURL(), "/api/datasets/", datasetId, "/", path}));
}

std::string resolveDataset(std::string_view datasetId, std::string_view filePath, std::string_view revision) {
    return checked(join({baseURL(), "/datasets/", datasetId, "/resolve/", revision, "/", filePath}));
}

std::string resolveDatasetBase(std::string_view datasetId, std::string_view revision) {
    return join({baseURL(), "/datasets/", datasetId, "/resolve/", revision});
}

std::optional<ProxyConfiguration> proxyConfiguration() {
    ProxyConfiguration configuration;
    configuration.https = proxyFrom("https_proxy", "HTTPS");
    configuration.http = proxyFrom("http_proxy", "HTTP");
    // One valid endpoint is enough; the other field then stays empty.
    if (!configuration.https && !configuration.http) return std::nullopt;
    return configuration;
}

}  // namespace ombrisonic::ModelRegistry
