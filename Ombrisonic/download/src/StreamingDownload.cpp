/*
 * Transfers one file into a partial file and can continue it in a later attempt.
 * downloadFileAttempt decides from the partial file and its stored validator whether to resume,
 * streamDownload runs the transfer through a delegate that writes the body, and validateArtifact
 * judges the result. The validator is stored when the response arrives, before the body, so that a
 * transfer cut off midway can still be resumed. A successful attempt returns the partial file, and
 * moving it to its final name is left to the caller.
 */
#include "ombrisonic/download/StreamingDownload.h"

#include "CurlTransfer.h"
#include "StallWatchdog.h"
#include "TextUtilities.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/HttpHelpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace ombrisonic {

namespace {

// Takes an optional sign and then digits to the very end: "+12" gives 12, while "12x", "-" and an
// empty text give nothing.
std::optional<int64_t> parseSignedInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    size_t pos = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        pos = 1;
    }
    if (pos == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9') return std::nullopt;
        // Tests for overflow before multiplying, because signed overflow is undefined behaviour.
        if (value > (INT64_MAX - (text[pos] - '0')) / 10) return std::nullopt;
        value = value * 10 + (text[pos] - '0');
    }
    return negative ? -value : value;
}

// The total after the last "/" of a Content-Range.
std::optional<int64_t> contentRangeTotal(const std::string& header) {
    std::string last;
    size_t start = 0;
    while (start <= header.size()) {
        const auto slash = header.find('/', start);
        const std::string piece = header.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!piece.empty()) last = piece;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parseSignedInteger(last);
}

// The first byte of a "bytes first-last/total" Content-Range.
std::optional<int64_t> contentRangeStart(const std::string& header) {
    std::string text = detail::trimmingCharacters(header, " \t");
    const std::string unit = "bytes";
    if (detail::asciiLowerCased(text.substr(0, unit.size())) != unit) return std::nullopt;
    text = detail::trimmingCharacters(text.substr(unit.size()), " \t");
    const auto dash = text.find('-');
    if (dash == std::string::npos) return std::nullopt;
    return parseSignedInteger(text.substr(0, dash));
}

fs::filesystem_error fileError(const char* what, const fs::path& path, int error) {
    return fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// The transfer of one file into its partial file. Lives on the transfer's
// thread; the stop token is the only thing other threads touch.
class StreamingDownloadDelegate {
public:
    StreamingDownloadDelegate(fs::path destination, int64_t resumeOffset, std::string path, int64_t minStallBytes,
                              double stallWindow, const ByteProgressHandler& onProgress,
                              const std::function<void(const HttpResponse&)>& onResponse)
        : destination_(std::move(destination)),
          resumeOffset_(resumeOffset),
          path_(std::move(path)),
          onProgress_(onProgress),
          onResponse_(onResponse),
          // The bytes already on disk count for the first window from the
          // start, however late the response arrives.
          watchdog_(path_, minStallBytes, stallWindow, DownloadUtils::sleeper(), resumeOffset) {}

    // Also covers leaving run by an exception; after a normal run the handle is already closed and
    // this does nothing.
    ~StreamingDownloadDelegate() { closeHandle(); }
    StreamingDownloadDelegate(const StreamingDownloadDelegate&) = delete;
    StreamingDownloadDelegate& operator=(const StreamingDownloadDelegate&) = delete;

    HttpResponse run(const HttpRequest& request, const SessionConfiguration& configuration, std::stop_token stop) {
        bytesWritten_ = resumeOffset_;
        detail::TransferCallbacks callbacks;
        callbacks.onResponse = [this](const HttpResponse& response) { return didReceiveResponse(response); };
        callbacks.onData = [this](std::string_view chunk) { return didReceiveData(chunk); };
        callbacks.onTick = [this] { return onTick(); };
        auto result = detail::performTransfer(configuration, request, callbacks, stop);
        // Closing writes the remaining bytes and may set writeError_, so it has to come before the
        // checks below.
        closeHandle();

        // A stall or write error stops the transfer through a callback returning false, which by
        // itself would look like an aborted transfer. The real cause is therefore thrown before
        // the transfer's own result is judged.
        if (watchdog_.stalled()) watchdog_.throwStalled();
        if (writeError_) std::rethrow_exception(writeError_);
        detail::throwUnlessCompleted(result);
        if (!result.response) throw DownloadError::invalidResponse();
        return *result.response;
    }

private:
    bool didReceiveResponse(const HttpResponse& response) {
        // Called for whatever status arrives, and before the file is touched; storeResumeValidator
        // does its own filtering by status.
        if (onResponse_) onResponse_(response);
        const int status = response.statusCode;
        if (status < 200 || status > 299) return true;  // body dropped, status judged later

        // A success other than 206 carries the whole file, even if a range was asked for. The
        // offset then stays zero and the old partial content is discarded.
        int64_t offset = 0;
        if (status == 206) {
            const auto range = response.header("Content-Range");
            const auto start = range ? contentRangeStart(*range) : std::nullopt;
            if (!start || *start != resumeOffset_) {
                // Appending bytes from another position would corrupt the file.
                writeError_ = std::make_exception_ptr(DownloadError::invalidArtifact(
                    path_, "server resumed at byte " + (start ? std::to_string(*start) : std::string("?")) +
                               " instead of " + std::to_string(resumeOffset_)));
                return false;
            }
            offset = resumeOffset_;
        }
        // Opened without O_TRUNC, because a resumed transfer still needs the bytes already there.
        handle_ = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (handle_ < 0) {
            writeError_ = std::make_exception_ptr(fileError("Cannot open the partial file", destination_, errno));
            return false;
        }
        // Cuts the file to the part that stays valid. With 300 bytes on disk, a 206 keeps them and
        // writes on from 300, while a 200 cuts the file to nothing.
        if (::ftruncate(handle_, offset) != 0 || ::lseek(handle_, offset, SEEK_SET) < 0) {
            writeError_ = std::make_exception_ptr(fileError("Cannot position the partial file", destination_, errno));
            closeHandle();
            return false;
        }
        int64_t total = -1;
        if (const auto range = response.header("Content-Range"); range && contentRangeTotal(*range)) {
            // The Content-Range total already covers the whole file. The content length covers
            // this body alone, so 700 bytes resumed at 300 make a total of 1000.
            total = *contentRangeTotal(*range);
        } else if (response.expectedContentLength >= 0) {
            total = response.expectedContentLength + offset;
        }
        bytesWritten_ = offset;
        watchdog_.setBytes(offset);
        expectedTotal_ = total;
        return true;
    }

    // Body pieces arrive in small blocks; they are gathered and written in
    // large ones (at the latest after each read from the network). Progress and the stall watchdog count bytes as they arrive.
    bool didReceiveData(std::string_view chunk) {
        if (handle_ < 0) return writeError_ == nullptr;  // an error status's body is dropped
        pending_.append(chunk);
        if (pending_.size() >= kWriteBlockBytes && !flushPending()) return false;
        bytesWritten_ += static_cast<int64_t>(chunk.size());
        watchdog_.addBytes(static_cast<int64_t>(chunk.size()));
        if (onProgress_) onProgress_(bytesWritten_, expectedTotal_);
        return true;
    }

    bool flushPending() {
        size_t done = 0;
        while (done < pending_.size()) {
            // write may take fewer bytes than offered, so the loop goes on from where it stopped,
            // and a call interrupted by a signal is repeated.
            const ssize_t n = ::write(handle_, pending_.data() + done, pending_.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                writeError_ = std::make_exception_ptr(fileError("Cannot write the partial file", destination_, errno));
                // Dropped so that closeHandle does not try the failed write a second time.
                pending_.clear();
                return false;
            }
            done += static_cast<size_t>(n);
        }
        pending_.clear();
        return true;
    }

    // Between network reads the file catches up, so it never lags the network
    // by more than one read; then the stall window is checked.
    bool onTick() {
        if (handle_ >= 0 && !pending_.empty() && !flushPending()) return false;
        return watchdog_.check();
    }

    // Whatever arrived reaches the file first, so that a resume starts after it.
    void closeHandle() {
        if (handle_ < 0) return;
        if (!pending_.empty()) flushPending();  // a failure is kept in writeError_
        ::close(handle_);
        // Turns a second call into a no-op.
        handle_ = -1;
    }

    const fs::path destination_;
    const int64_t resumeOffset_;
    // Has to stay declared ahead of watchdog_, which is initialised from it after the
    // constructor's argument has been moved away.
    const std::string path_;
    // This and the next member are references to the caller's objects, which must outlive the
    // delegate. streamDownload meets this by creating and running it within one call.
    const ByteProgressHandler& onProgress_;
    const std::function<void(const HttpResponse&)>& onResponse_;
    detail::StallWatchdog watchdog_;

    static constexpr size_t kWriteBlockBytes = 512 * 1024;
    int handle_ = -1;
    std::string pending_;  // received, not yet written
    // Includes the resumed bytes and also those still waiting in pending_, so it can be ahead of
    // the file.
    int64_t bytesWritten_ = 0;
    int64_t expectedTotal_ = -1;
    // The callbacks can only answer true or false, so the exception waits here until run throws
    // it.
    std::exception_ptr writeError_;
};

}  // namespace

// Returns the response for error statuses too, without their body in the file; the caller must
// check the status before using the file.
HttpResponse streamDownload(const HttpRequest& request, const fs::path& destination, int64_t resumeOffset,
                            const std::string& path, int64_t minStallBytes, double stallWindow,
                            const std::optional<SessionConfiguration>& configuration,
                            const ByteProgressHandler& onProgress,
                            const std::function<void(const HttpResponse&)>& onResponse, std::stop_token stop) {
    StreamingDownloadDelegate delegate(destination, resumeOffset, path, minStallBytes, stallWindow, onProgress,
                                       onResponse);
    const SessionConfiguration& session = configuration ? *configuration : ModelHub::session().configuration();
    return delegate.run(request, session, std::move(stop));
}

namespace DownloadUtils {

namespace {

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Damaged text is treated like a missing file, which makes the caller give up resuming.
    if (in.bad() || !detail::isValidUtf8(text)) return std::nullopt;
    return text;
}

void removeIgnoringErrors(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

int64_t fileSizeOrZero(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

void removePartial(const fs::path& partialFile) {
    removeIgnoringErrors(partialFile);
    // For "x.partial" this is "x.partial.etag", the validator name that downloadRepo uses. A
    // validator stored under another name would stay behind.
    removeIgnoringErrors(fs::path(partialFile.string() + ".etag"));
}

std::optional<std::string> resumeValidator(const HttpResponse& response) {
    // HTTP does not allow a weak ETag in If-Range, since it does not promise identical bytes.
    // Last-Modified takes its place.
    if (auto etag = response.header("ETag"); etag && etag->rfind("W/", 0) != 0) return etag;
    return response.header("Last-Modified");
}

void writeFileAtomically(const fs::path& file, std::string_view bytes) {
    std::random_device random;
    // Lies in the same folder as the target, so the rename stays within one file system and
    // replaces the file in a single step. A reader sees the old content or the new, not a
    // half-written file. The random suffix keeps simultaneous writers apart.
    const fs::path temporary = fs::path(file.string() + ".tmp-" + std::to_string(random()));
    {
        // Cleared so that a leftover value from an earlier call is not reported as the reason.
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            // The system's reason (a full disk, say) where the stream kept one.
            const int error = errno != 0 ? errno : EIO;
            removeIgnoringErrors(temporary);
            throw fs::filesystem_error("Cannot write file", file, std::error_code(error, std::generic_category()));
        }
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    if (ec) {
        removeIgnoringErrors(temporary);
        throw fs::filesystem_error("Cannot replace file", file, ec);
    }
}

void storeResumeValidator(const HttpResponse& response, const fs::path& validatorFile) {
    const int status = response.statusCode;
    // A 206 continues the body that the stored validator already describes, and an error response
    // says nothing about the file.
    if (status < 200 || status > 299 || status == 206) return;
    if (auto validator = resumeValidator(response)) {
        // The validator merely helps a later resume, so failing to store it does not end the
        // download.
        try {
            writeFileAtomically(validatorFile, *validator);
        } catch (const std::exception&) {
        }
    } else {
        // An older validator would describe a body that is now being replaced.
        removeIgnoringErrors(validatorFile);
    }
}

// Catches a reply that succeeded as HTTP but is not the file, such as a login or error page.
// Failures come as DownloadError, which the callers use to discard the partial file.
void validateArtifact(const fs::path& file, const HttpResponse* response, const std::string& path,
                      int64_t expectedSize) {
    if (response) {
        if (auto type = response->header("Content-Type")) {
            const std::string lowered = detail::asciiLowerCased(*type);
            if (lowered.find("text/html") != std::string::npos) {
                throw DownloadError::invalidArtifact(path, "server returned Content-Type: " + lowered);
            }
        }
    }
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size == 0) throw DownloadError::invalidArtifact(path, "empty file");
    // The header check misses an HTML page sent under another type, so the first 512 bytes are
    // looked at too.
    if (std::ifstream in(file, std::ios::binary); in) {
        std::string head(512, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(in.gcount()));
        if (looksLikeHTML(head)) throw DownloadError::invalidArtifact(path, "response body begins with HTML markup");
    }
    // An expected size of zero or less means it is not known, and the comparison is skipped.
    if (expectedSize > 0 && static_cast<int64_t>(size) != expectedSize) {
        throw DownloadError::invalidArtifact(path, "size mismatch (expected " + std::to_string(expectedSize) +
                                                       " bytes, got " + std::to_string(size) + ")");
    }
}

// Makes one attempt and leaves the repeating to the caller. Between attempts the state lives on
// disk, in the partial file and its validator, so an attempt can also continue what an earlier run
// of the program began.
fs::path downloadFileAttempt(int attempt, const std::string& path, const HttpRequest& request,
                             const fs::path& partialFile, const fs::path& validatorFile, int64_t expectedSize,
                             const DownloadConfig& config, const std::optional<SessionConfiguration>& configuration,
                             const ByteProgressHandler& onProgress, std::stop_token stop) {
    if (isOfflineMode()) throw DownloadError::networkDisabled("download(" + path + ")");
    // A copy, so that the Range headers of this attempt do not carry over into the next.
    HttpRequest attemptRequest = request;

    // Resume decision.
    int64_t resumeOffset = 0;
    const int64_t size = fileSizeOrZero(partialFile);
    if (const auto validatorText = readText(validatorFile); !validatorText) {
        // Without a validator nothing shows that these bytes belong to the file the server has
        // now, so the transfer starts over.
        if (size > 0) removePartial(partialFile);
    } else if (size > 0) {
        const std::string validator = detail::trimmingWhitespace(*validatorText);
        if (validator.empty()) {
            removePartial(partialFile);
        } else if (expectedSize > 0 && size >= expectedSize) {
            try {
                // The partial already has its full length, for instance when an earlier run ended
                // just before validation. If it passes, no request is made. If it fails, for
                // example by being too long, it is removed and the code goes on to a full
                // download.
                validateArtifact(partialFile, nullptr, path, expectedSize);
                removeIgnoringErrors(validatorFile);
                return partialFile;
            } catch (const DownloadError&) {
                removePartial(partialFile);
            }
        } else {
            // With 300 bytes on disk this asks for "bytes=300-". If-Range makes the server send
            // the whole new file with a 200 if the content has changed, and the delegate then
            // starts the partial over.
            attemptRequest.headers.set("Range", "bytes=" + std::to_string(size) + "-");
            attemptRequest.headers.set("If-Range", validator);
            logger().info("Resuming " + path + " from byte " + std::to_string(size) + " (attempt " +
                          std::to_string(attempt) + ")");
            resumeOffset = size;
        }
    }

    const std::function<void(const HttpResponse&)> onResponse = [&validatorFile](const HttpResponse& response) {
        storeResumeValidator(response, validatorFile);
    };
    HttpResponse response;
    try {
        response = streamDownload(attemptRequest, partialFile, resumeOffset, path, config.minStallBytes,
                                  config.stallWindow, configuration, onProgress, onResponse, stop);
    } catch (const DownloadError& error) {
        // A resume answered from the wrong byte: start this file over.
        if (error.kind() == DownloadError::Case::invalidArtifact) removePartial(partialFile);
        // Other failures, such as a stall, keep the partial and its validator, so the next attempt
        // can resume.
        throw;
    }

    const int status = response.statusCode;
    // The server is busy and has not rejected the file, so the partial stays for the next attempt.
    if (status == 429 || status == 503) std::rethrow_exception(rateLimitError(response, "downloading " + path));
    if (status == 416) {
        // Keeping the partial would make the next attempt ask for the same refused range again.
        removePartial(partialFile);
        throw DownloadError::invalidArtifact(path, "server rejected resume range (416)");
    }
    if (status < 200 || status > 299) {
        throw DownloadError::downloadFailed(path, std::make_exception_ptr(DomainError::httpStatus(status)));
    }
    try {
        validateArtifact(partialFile, &response, path, expectedSize);
    } catch (const DownloadError&) {
        // A finished but wrong body cannot be repaired by resuming, so the next attempt begins at
        // zero.
        removePartial(partialFile);
        throw;
    }
    // Once validated, the file needs no further resume. The validator goes now because the caller
    // renames just the partial file and would leave it behind.
    removeIgnoringErrors(validatorFile);
    return partialFile;
}

}  // namespace DownloadUtils

}  // namespace ombrisonic
