#pragma once
// Errors of the download layer. Each carries the fixed English message that
// callers show; what() gives it.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

// The message of any caught error: what() of a std::exception, else a fixed text.
std::string describeError(const std::exception_ptr& error);

// An error identified by a domain and a code, as an HTTP status ("HTTP", 404).
class DomainError : public std::runtime_error {
public:
    DomainError(std::string domain, int64_t code);
    const std::string& domain() const { return domain_; }
    int64_t code() const { return code_; }

    static DomainError httpStatus(int status) { return DomainError("HTTP", status); }

private:
    std::string domain_;
    int64_t code_;
};

// A failure of the HTTP transport (connection, DNS, timeout, TLS...).
class TransportError : public std::runtime_error {
public:
    enum class Code : int {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        dnsLookupFailed = -1006,
        httpTooManyRedirects = -1007,
        resourceUnavailable = -1008,
        notConnectedToInternet = -1009,
        badServerResponse = -1011,
        cannotWriteToFile = -3003,
        secureConnectionFailed = -1200,
    };
    TransportError(Code code, const std::string& message);
    Code code() const { return code_; }

private:
    Code code_;
};

class DownloadError : public std::exception {
public:
    enum class Case {
        rateLimited,
        downloadFailed,
        modelNotFound,
        htmlErrorResponse,
        invalidArtifact,
        stalled,
        networkDisabled,
        modelMissing,
        invalidResponse,
    };

    static DownloadError rateLimited(int statusCode, std::string message);
    static DownloadError downloadFailed(std::string path, std::exception_ptr underlying);
    static DownloadError modelNotFound(std::string path);
    static DownloadError htmlErrorResponse(std::string path, std::string snippet);
    static DownloadError invalidArtifact(std::string path, std::string reason);
    static DownloadError stalled(std::string path, double windowSeconds);
    static DownloadError networkDisabled(std::string operation);
    static DownloadError modelMissing(std::string repo, std::vector<std::string> missing);
    static DownloadError invalidResponse();

    Case kind() const { return kind_; }
    int statusCode() const { return statusCode_; }
    // path, or the operation of networkDisabled, or the repo of modelMissing
    const std::string& subject() const { return subject_; }
    // the message of rateLimited, snippet of htmlErrorResponse, reason of invalidArtifact
    const std::string& detail() const { return detail_; }
    const std::exception_ptr& underlying() const { return underlying_; }
    double window() const { return window_; }
    const std::vector<std::string>& missing() const { return missing_; }

    // Built fresh from the payload on each call.
    std::string errorDescription() const;
    const char* what() const noexcept override { return message_.c_str(); }

private:
    explicit DownloadError(Case kind) : kind_(kind) {}
    DownloadError&& finish() &&;

    Case kind_;
    int statusCode_ = 0;
    std::string subject_;
    std::string detail_;
    std::exception_ptr underlying_;
    double window_ = 0;
    std::vector<std::string> missing_;
    std::string message_;
};

namespace RetryPolicy {

// Reported in place of a rate-limit error when the server named a usable
// Retry-After; the retry loop unwraps it and never lets it escape.
class RetryAfterHint : public std::exception {
public:
    RetryAfterHint(std::exception_ptr underlying, double retryAfterSeconds);
    const std::exception_ptr& underlying() const { return underlying_; }
    double retryAfter() const { return retryAfter_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::exception_ptr underlying_;
    double retryAfter_;
    std::string message_;
};

}  // namespace RetryPolicy

}  // namespace ombrisonic
