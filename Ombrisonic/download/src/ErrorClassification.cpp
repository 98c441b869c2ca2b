/*
 * Sorts captured exceptions into transient network failures, cancellations and missing files by
 * rethrowing them and catching by type. The transient test looks at the outermost exception and,
 * for a failed download, at its stored cause. The other two tests go through anyInChain, so they
 * also find a match wrapped by std::throw_with_nested.
 */
#include "ombrisonic/download/ErrorClassification.h"

#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/DownloadError.h"

#include "platform/concurrency/CancellationError.h"

#include <filesystem>
#include <system_error>

namespace ombrisonic {

namespace {

// Codes not listed, cancelled among them, count as permanent.
bool isTransientTransport(TransportError::Code code) {
    using C = TransportError::Code;
    switch (code) {
        case C::timedOut:
        case C::cannotFindHost:
        case C::cannotConnectToHost:
        case C::networkConnectionLost:
        case C::dnsLookupFailed:
        case C::resourceUnavailable:
        case C::notConnectedToInternet:
        case C::secureConnectionFailed:
            return true;
        default:
            return false;
    }
}

// The domain is checked as well as the number, since codes of another domain may fall in the same
// range. HTTP 502 passes, HTTP 404 does not.
bool isHttpServerError(const std::exception_ptr& underlying) {
    if (!underlying) return false;
    try {
        std::rethrow_exception(underlying);
    } catch (const DomainError& e) {
        return e.domain() == "HTTP" && e.code() >= 500 && e.code() <= 599;
    } catch (...) {
        return false;
    }
}

// Walks a std::nested_exception chain; each level is visited once (a chain
// made of exception_ptr values cannot loop).
template <typename Test>
bool anyInChain(std::exception_ptr error, Test test) {
    // Tests the outermost exception first and stops at the first match. A level that carries no
    // nested exception leaves next null, which ends the loop, and a null error yields false at
    // once.
    while (error) {
        if (test(error)) return true;
        std::exception_ptr next;
        try {
            std::rethrow_exception(error);
        } catch (const std::nested_exception& nested) {
            next = nested.nested_ptr();
        } catch (...) {
        }
        error = next;
    }
    return false;
}

}  // namespace

bool isTransientNetworkError(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& e) {
        return isTransientTransport(e.code());
    } catch (const DownloadError& e) {
        switch (e.kind()) {
            case DownloadError::Case::rateLimited:
            case DownloadError::Case::invalidArtifact:
            case DownloadError::Case::stalled:
                return true;
            // This case depends on its cause: an HTTP 5xx is transient, while a 404, a null cause
            // or a cause of another type is not.
            case DownloadError::Case::downloadFailed:
                return isHttpServerError(e.underlying());
            default:
                return false;
        }
    } catch (...) {
        return false;
    }
}

// Cancellation comes in two forms: CancellationError when the stop fired before the request left,
// and a cancelled TransportError for a transfer stopped while under way.
bool isCancellationError(const std::exception_ptr& error) {
    return anyInChain(error, [](const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const platform::CancellationError&) {
            return true;
        } catch (const TransportError& t) {
            return t.code() == TransportError::Code::cancelled;
        } catch (...) {
            return false;
        }
    });
}

bool isFileNotFoundError(const std::exception_ptr& error) {
    return anyInChain(error, [](const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const ModelFileError& m) {
            return m.code() == ModelFileError::Code::fileNoSuchFile;
        } catch (const std::system_error& s) {
            // Comparing with std::errc matches by meaning, so a platform's own code for a missing
            // file counts too. std::filesystem errors arrive here because they derive from
            // std::system_error.
            return s.code() == std::errc::no_such_file_or_directory;
        } catch (...) {
            return false;
        }
    });
}

}  // namespace ombrisonic
