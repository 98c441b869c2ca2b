#pragma once
// One file of a model repository from the hub to the disk: the body streams
// into a partial file, an interrupted transfer resumes with a range request
// guarded by a stored validator, a stall watchdog cancels transfers that stop
// moving, and the finished file is checked before it is handed back.
// All functions run on the caller's thread and are safe to call concurrently
// for different files.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/download/HttpMessage.h"
#include "ombrisonic/download/HubSession.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace ombrisonic {

// Bytes received for the partial file so far (resume offset included; written
// in blocks, all of them by the time the transfer returns) and the expected
// full size (-1 when unknown). Called on the transfer's thread, outside locks.
using ByteProgressHandler = std::function<void(int64_t bytesWritten, int64_t expectedTotal)>;

// One transfer of `request` into `destination`. A 2xx body is written from
// `resumeOffset` for a 206 whose Content-Range starts there, else from byte 0
// (a 206 starting elsewhere is refused with invalidArtifact). Other statuses
// write nothing. `onResponse` sees every response head first. Throws
// DownloadError::stalled, the file system's error, the transport's error (a
// "cancelled" one when `stop` fires mid-transfer) or DownloadError::invalidResponse.
HttpResponse streamDownload(const HttpRequest& request, const std::filesystem::path& destination,
                            int64_t resumeOffset, const std::string& path, int64_t minStallBytes,
                            double stallWindow, const std::optional<SessionConfiguration>& configuration,
                            const ByteProgressHandler& onProgress,
                            const std::function<void(const HttpResponse&)>& onResponse, std::stop_token stop = {});

namespace DownloadUtils {

// One attempt at one file: resume decision, transfer, status mapping and
// validation. Gives the complete partial file; never touches the final path.
// `expectedSize` is the listed size, 0 or less when unknown.
std::filesystem::path downloadFileAttempt(int attempt, const std::string& path, const HttpRequest& request,
                                          const std::filesystem::path& partialFile,
                                          const std::filesystem::path& validatorFile, int64_t expectedSize,
                                          const DownloadConfig& config,
                                          const std::optional<SessionConfiguration>& configuration,
                                          const ByteProgressHandler& onProgress, std::stop_token stop = {});

// Throws DownloadError::invalidArtifact for an HTML content type, an empty
// file, an HTML body or a size other than `expectedSize` (when above 0).
void validateArtifact(const std::filesystem::path& file, const HttpResponse* response, const std::string& path,
                      int64_t expectedSize);

int64_t fileSizeOrZero(const std::filesystem::path& file);

// Deletes the partial file and its ".etag" sidecar, ignoring errors.
void removePartial(const std::filesystem::path& partialFile);

// A strong ETag, else Last-Modified, else nothing.
std::optional<std::string> resumeValidator(const HttpResponse& response);

// For a 2xx other than 206: writes the validator to the sidecar atomically,
// or deletes the sidecar when there is none. Errors are ignored.
void storeResumeValidator(const HttpResponse& response, const std::filesystem::path& validatorFile);

// Writes `bytes` to `file` through a temporary file renamed over it.
// Throws std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace DownloadUtils

}  // namespace ombrisonic
