#pragma once
// Single files that are not model repositories (lexicons, phoneme tables):
// make sure one is present at its destination, downloading it when needed.
// No resume, retries or bearer token. Concurrent calls for different
// destinations are independent.

#include "ombrisonic/download/HubSession.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace ombrisonic::AssetDownloader {

struct TransferMode {
    enum class Kind { data, file };
    // data: the whole body in memory, put in place by the writer.
    using Writer = std::function<void(const std::string& bytes, const std::filesystem::path& destination)>;
    // file: the body streamed to a temporary file that the mover puts in place.
    using Mover = std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& destination)>;

    Kind kind = Kind::data;
    Writer writer;
    Mover mover;

    static TransferMode data(Writer writer) { return {Kind::data, std::move(writer), {}}; }
    static TransferMode file(Mover mover) { return {Kind::file, {}, std::move(mover)}; }
};

struct Descriptor {
    std::string description;  // for log lines and errors
    std::string remoteURL;
    std::filesystem::path destinationURL;
    bool skipIfExists = true;  // an existing file is accepted as is
    TransferMode transferMode;
};

class Error : public std::runtime_error {
public:
    // statusCode is the HTTP status, -1 when there was none.
    static Error invalidResponse(const std::string& description, int statusCode);
    const std::string& description() const { return description_; }
    int statusCode() const { return statusCode_; }

private:
    Error(std::string description, int statusCode);
    std::string description_;
    int statusCode_;
};

// Writes atomically (temporary file renamed over the destination).
void defaultDataWriter(const std::string& bytes, const std::filesystem::path& destination);
// Deletes an existing destination, then moves the temporary file there.
void defaultFileMover(const std::filesystem::path& temporary, const std::filesystem::path& destination);

// Gives the destination. Throws Error::invalidResponse for a non-2xx answer,
// DownloadError::invalidArtifact for an HTML page (never cached as an asset),
// the transport's, writer's or mover's error, or the file system's error when
// the destination's folder cannot be made.
std::filesystem::path ensure(const Descriptor& descriptor, const HubSession& session, const AppLogger& logger,
                             std::stop_token stop = {});

// The body of a 2xx answer; Error::invalidResponse otherwise.
std::string fetchData(const std::string& remoteURL, const std::string& description, const HubSession& session,
                      const AppLogger& logger, std::stop_token stop = {});

}  // namespace ombrisonic::AssetDownloader
