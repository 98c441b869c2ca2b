/*
 * Turns the exception that ended a model installation into an InstallFailure made of a cause, a
 * terse detail text and a sentence that tells the user what to do. describeInstallFailure()
 * rethrows the exception and chooses by its type. Download errors go on to fromDownloadError(),
 * which chooses by kind and hands a wrapped HTTP status to fromHttp(). No state is kept, and
 * whatever is not recognised ends as Cause::other.
 */
#include "InstallFailure.h"

#include "ombrisonic/asr/AsrModelsError.h"
#include "ombrisonic/download/DownloadError.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>

namespace talvero {

namespace {

using Cause = InstallFailure::Cause;
using ombrisonic::DownloadError;
using ombrisonic::TransportError;

// Starts in lower case because it finishes a sentence, as in "Wait a while, then press Retry." It
// is a plain pointer, so one side of each + must already be a std::string; that is why some uses
// below wrap it.
constexpr const char* kRetry = "then press Retry.";

// A repository path names its file; a listing URL stands for the file list.
std::string subjectName(const std::string& subject) {
    // "encoder/weights.bin" becomes "weights.bin". The URL test has to come first, or a listing
    // address would be cut at its last slash and shown as a file name.
    if (subject.find("://") != std::string::npos) return "the list of the model's files";
    const auto slash = subject.rfind('/');
    return slash == std::string::npos ? subject : subject.substr(slash + 1);
}

// Rethrowing is the way to look inside an exception_ptr. A status is found only in a DomainError
// whose domain is "HTTP"; any other exception is swallowed here and gives nothing, so the caller
// uses its general text.
std::optional<std::int64_t> httpStatus(const std::exception_ptr& underlying) {
    if (!underlying) return std::nullopt;
    try {
        std::rethrow_exception(underlying);
    } catch (const ombrisonic::DomainError& error) {
        if (error.domain() == "HTTP") return error.code();
    } catch (...) {
    }
    return std::nullopt;
}

InstallFailure fromHttp(std::int64_t status, const std::string& subject, const std::string& what) {
    const std::string where = "HTTP " + std::to_string(status) + " for " + subjectName(subject);
    // A 503 is the host's own trouble, so the user is told to wait and retry. A 404 or 403 falls
    // to the refusal below, where an immediate retry would hardly help.
    if (status >= 500) {
        return {Cause::hostTrouble, where + " after retries (" + what + ")",
                "The model host is having trouble (" + where + "). Wait a while, " + kRetry};
    }
    return {Cause::hostRefused, where + " (" + what + ")",
            "The model host refused the download (" + where +
                "). Try again later; if it keeps refusing, update Talvero Vurer."};
}

// Each phrase has to read well in two places: at the start of the detail text and after "The
// network connection failed: ".
std::string transportWords(TransportError::Code code) {
    using C = TransportError::Code;
    switch (code) {
        case C::cannotConnectToHost: return "could not connect to the model host";
        case C::cannotFindHost:
        case C::dnsLookupFailed: return "the model host's name was not found";
        case C::timedOut: return "the connection timed out";
        case C::networkConnectionLost: return "the connection was lost";
        case C::notConnectedToInternet: return "this computer is not connected";
        case C::secureConnectionFailed: return "a secure connection could not be made";
        default: return "the network failed";
    }
}

InstallFailure fromDownloadError(const DownloadError& error) {
    const std::string what = error.what();
    const std::string file = subjectName(error.subject());
    switch (error.kind()) {
        case DownloadError::Case::downloadFailed:
            // Without an HTTP status inside, the error gets the general text after the switch,
            // like the other cases that break.
            if (const auto status = httpStatus(error.underlying())) return fromHttp(*status, error.subject(), what);
            break;
        case DownloadError::Case::rateLimited:
            return {Cause::hostTrouble, "HTTP " + std::to_string(error.statusCode()) + " after retries (" + what + ")",
                    "The model host is busy (HTTP " + std::to_string(error.statusCode()) +
                        "). Wait a few minutes, " + kRetry};
        case DownloadError::Case::stalled: {
            // Cut to whole seconds for display: 30.9 becomes "30", where to_string on the double
            // would give "30.900000".
            const auto seconds = std::to_string(static_cast<long long>(std::floor(error.window())));
            return {Cause::stalled, "no data for " + seconds + " s on " + file + " after retries (" + what + ")",
                    "The download of " + file + " received no data for " + seconds +
                        " seconds. Check this computer's connection, " + kRetry};
        }
        case DownloadError::Case::invalidArtifact:
            return {Cause::damagedFile, file + " was not the model's file after retries (" + what + ")",
                    "The model host sent something other than " + file + ". Wait a while, " + kRetry};
        case DownloadError::Case::modelNotFound:
            return {Cause::hostRefused, file + " is not among the host's files (" + what + ")",
                    "The model host does not have " + file +
                        ". Try again later; if it keeps failing, update Talvero Vurer."};
        case DownloadError::Case::htmlErrorResponse:
        case DownloadError::Case::invalidResponse:
            return {Cause::hostTrouble, "unusable answer (" + what + ")",
                    "The model host gave an answer that could not be used. Wait a while, " + std::string(kRetry)};
        case DownloadError::Case::networkDisabled:
        case DownloadError::Case::modelMissing:
            break;
    }
    return {Cause::other, what, "The model could not be installed (" + what + "). Press Retry to try again."};
}

// Out of space, over a quota, or past the file-size limit (RLIMIT_FSIZE, EFBIG).
bool isNoSpace(const std::error_code& code) {
    // A quota error is compared by its raw number, which means EDQUOT only in these two
    // categories; in another category the same number could stand for something else. The errc
    // comparisons do their own mapping and need no such test.
    const bool posix = code.category() == std::generic_category() || code.category() == std::system_category();
    return code == std::errc::no_space_on_device || code == std::errc::file_too_large ||
           (posix && code.value() == EDQUOT);
}

}  // namespace

// `error` must hold an exception, as rethrowing a null pointer is undefined. Handlers are tried
// from top to bottom, so the specific types must stay above std::exception, which would otherwise
// take those derived from it and lose their advice.
InstallFailure describeInstallFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DownloadError& e) {
        return fromDownloadError(e);
    } catch (const TransportError& e) {
        const std::string words = transportWords(e.code());
        return {Cause::network, words + " (" + e.what() + ")",
                "The network connection failed: " + words + ". Check this computer's connection, " + kRetry};
    } catch (const ombrisonic::AsrModelsError& e) {
        if (e.code() == ombrisonic::AsrModelsError::Code::downloadFailed) {
            // The download's files did not match their pins; the mismatching ones were removed.
            const std::string reason = e.reason().value_or("");
            // The user sees only the first word of the reason: "weights.bin has a wrong size" is
            // shown as "weights.bin". A reason without a space is shown whole, since find() then
            // returns npos.
            return {Cause::damagedFile, "verification failed: " + reason,
                    "A downloaded file did not match the model (" + reason.substr(0, reason.find(' ')) +
                        "). It was removed; press Retry to download it again."};
        }
        return {Cause::other, e.what(), "The model could not be installed (" + std::string(e.what()) + "). " +
                                            "Press Retry to try again."};
    } catch (const std::system_error& e) {
        // Asked before the general disk message, because a full disk arrives as the same exception
        // type but needs different advice. std::filesystem errors come this way too, as they
        // derive from std::system_error.
        if (isNoSpace(e.code())) {
            return {Cause::diskFull, "no space: " + std::string(e.what()),
                    "There is not enough free space on this computer for the model. Free up some disk space, " +
                        std::string(kRetry)};
        }
        // The detail keeps what(), which for file system errors can include paths, while the
        // user's sentence has only the message of the code.
        return {Cause::cannotWrite, "disk error: " + std::string(e.what()),
                "The model's files could not be saved (" + e.code().message() +
                    "). Check the disk and its permissions, " + kRetry};
    } catch (const std::exception& e) {
        return {Cause::other, e.what(),
                "The model could not be installed (" + std::string(e.what()) + "). Press Retry to try again."};
    } catch (...) {
        // Reached by thrown values that do not derive from std::exception and so have no what() to
        // quote.
        return {Cause::other, "unknown error", "The model could not be installed. Press Retry to try again."};
    }
}

}  // namespace talvero
