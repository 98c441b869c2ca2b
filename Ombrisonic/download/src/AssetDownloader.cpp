#include "ombrisonic/download/AssetDownloader.h"

#include "CurlTransfer.h"
#include "TextUtilities.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/StreamingDownload.h"

#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace ombrisonic::AssetDownloader {

namespace {

HttpRequest plainRequest(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 60;
    return request;
}

void requireSuccess(const HttpResponse& response, const std::string& description) {
    if (response.statusCode < 200 || response.statusCode > 299) {
        throw Error::invalidResponse(description, response.statusCode);
    }
}

void requireNotHTML(const HttpResponse& response, std::string_view head, const std::string& description) {
    if (auto type = response.header("Content-Type")) {
        const std::string lowered = detail::asciiLowerCased(*type);
        if (lowered.find("text/html") != std::string::npos) {
            throw DownloadError::invalidArtifact(description, "server returned Content-Type: " + lowered);
        }
    }
    if (DownloadUtils::looksLikeHTML(head)) {
        throw DownloadError::invalidArtifact(description, "response body begins with HTML markup");
    }
}

}  // namespace

Error::Error(std::string description, int statusCode)
    : std::runtime_error("Unexpected response (status " + std::to_string(statusCode) + ") while downloading " +
                         description),
      description_(std::move(description)),
      statusCode_(statusCode) {}

Error Error::invalidResponse(const std::string& description, int statusCode) { return Error(description, statusCode); }

void defaultDataWriter(const std::string& bytes, const fs::path& destination) {
    DownloadUtils::writeFileAtomically(destination, bytes);
}

void defaultFileMover(const fs::path& temporary, const fs::path& destination) {
    if (fs::exists(fs::symlink_status(destination))) fs::remove(destination);
    fs::rename(temporary, destination);
}

fs::path ensure(const Descriptor& descriptor, const HubSession& session, const AppLogger& logger,
                std::stop_token stop) {
    std::error_code ec;
    if (descriptor.skipIfExists && fs::exists(descriptor.destinationURL, ec)) return descriptor.destinationURL;
    fs::create_directories(descriptor.destinationURL.parent_path());
    logger.info("Downloading " + descriptor.description + "\u2026");

    if (descriptor.transferMode.kind == TransferMode::Kind::data) {
        const HttpBody body = session.data(plainRequest(descriptor.remoteURL), std::move(stop));
        requireSuccess(body.response, descriptor.description);
        requireNotHTML(body.response, std::string_view(body.bytes).substr(0, 512), descriptor.description);
        descriptor.transferMode.writer(body.bytes, descriptor.destinationURL);
    } else {
        std::random_device random;
        const fs::path temporary =
            fs::path(descriptor.destinationURL.string() + ".download-" + std::to_string(random()));
        std::string head;
        try {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) throw fs::filesystem_error("Cannot create file", temporary, std::make_error_code(std::errc::io_error));
            detail::TransferCallbacks callbacks;
            callbacks.onData = [&](std::string_view chunk) {
                if (head.size() < 512) head.append(chunk.substr(0, 512 - head.size()));
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                return static_cast<bool>(out);
            };
            const auto result =
                detail::performTransfer(session.configuration(), plainRequest(descriptor.remoteURL), callbacks, stop);
            out.close();
            detail::throwUnlessCompleted(result);
            if (!result.response) throw Error::invalidResponse(descriptor.description, -1);
            requireSuccess(*result.response, descriptor.description);
            requireNotHTML(*result.response, head, descriptor.description);
            descriptor.transferMode.mover(temporary, descriptor.destinationURL);
        } catch (...) {
            fs::remove(temporary, ec);
            throw;
        }
        fs::remove(temporary, ec);
    }
    logger.info("Cached " + descriptor.description + " at " + descriptor.destinationURL.string());
    return descriptor.destinationURL;
}

std::string fetchData(const std::string& remoteURL, const std::string& description, const HubSession& session,
                      const AppLogger& logger, std::stop_token stop) {
    logger.debug("Fetching " + description + " from " + remoteURL);
    HttpBody body = session.data(plainRequest(remoteURL), std::move(stop));
    requireSuccess(body.response, description);
    return std::move(body.bytes);
}

}  // namespace ombrisonic::AssetDownloader
