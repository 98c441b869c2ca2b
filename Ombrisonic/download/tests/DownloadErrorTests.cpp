/*
 * Pins down the user-visible text of download errors, the default configuration, and the functions
 * that sort exceptions into transient, cancelled and file-not-found. Most checks are table driven:
 * an error is built, wrapped in an exception_ptr where a classifier needs it, and compared with
 * the expected verdict. Nested exceptions get separate tests because the deciding error may lie
 * several levels below the one that was caught.
 */
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "platform/concurrency/CancellationError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace ombrisonic {
namespace {

// Puts the DomainError inside a downloadFailed error, so the classifier must look at the
// underlying cause and not just at the outer type.
std::exception_ptr httpFailure(const std::string& domain, int code) {
    return std::make_exception_ptr(
        DownloadError::downloadFailed("a.bin", std::make_exception_ptr(DomainError(domain, code))));
}

TEST(DownloadErrorTest, MessagesMatchTheTable) {
    struct Case {
        DownloadError error;
        std::string message;
    };
    // Some rows fix formatting details. A stall of 120.9 seconds is printed as 120, so the
    // fraction is cut off and not rounded. An empty model list leaves the text ending after the
    // colon and space, and two names are joined with a comma and a space. The rate-limit text
    // shows the message but not the status code.
    const Case cases[] = {
        {DownloadError::rateLimited(429, "x"), "Hugging Face rate limit encountered: x"},
        {DownloadError::downloadFailed("m/a.bin", std::make_exception_ptr(DomainError::httpStatus(404))),
         "Failed to download m/a.bin: The operation couldn't be completed. (HTTP error 404.)"},
        {DownloadError::modelNotFound("Encoder.onnx"), "Model file not found: Encoder.onnx"},
        {DownloadError::htmlErrorResponse("models", "<html>"),
         "HuggingFace returned HTML instead of JSON for models (rate limit or server issue): <html>"},
        {DownloadError::invalidArtifact("a/b.bin", "empty file"),
         "Downloaded artifact for a/b.bin is invalid (empty file); refusing to cache it."},
        {DownloadError::stalled("a/b.bin", 120.9),
         "Download of a/b.bin stalled (no meaningful progress for 120s); cancelled for retry."},
        {DownloadError::networkDisabled("download(x)"), "Ombrisonic offline mode: download(x) blocked"},
        {DownloadError::modelMissing("repo", {}), "Ombrisonic offline mode: required models missing for repo: "},
        {DownloadError::modelMissing("repo", {"a", "b"}),
         "Ombrisonic offline mode: required models missing for repo: a, b"},
        {DownloadError::invalidResponse(), "Received an invalid response from Hugging Face."},
    };
    for (const auto& c : cases) {
        // Both accessors must give the same text, so code that catches a plain std::exception sees
        // the full description too.
        EXPECT_EQ(c.error.errorDescription(), c.message);
        EXPECT_EQ(std::string(c.error.what()), c.message);
    }
}

TEST(DownloadErrorTest, DefaultConfigurationHasTheDocumentedValues) {
    const auto config = DownloadConfig::defaultConfig();
    // The expected values are matched by position, so reordering the members of DownloadConfig
    // affects this line.
    EXPECT_EQ(config, (DownloadConfig{1800, 1048576, 120, 4}));
}

TEST(ErrorClassificationTest, TransientTable) {
    using C = TransportError::Code;
    struct Case {
        std::exception_ptr error;
        bool transient;
        bool cancellation;
    };
    // Status codes 500 to 599 in the "HTTP" domain are transient, with 499 and 600 as the outer
    // neighbours that are not. The domain comparison is case-sensitive: "http" with 503 is
    // refused. A bare rateLimited error is transient, but the same error inside a RetryAfterHint
    // is not. The cancellation rows are never transient, so a cancelled download does not qualify
    // for a retry on that ground.
    const Case cases[] = {
        {std::make_exception_ptr(TransportError(C::timedOut, "t")), true, false},
        {std::make_exception_ptr(TransportError(C::cannotConnectToHost, "t")), true, false},
        {std::make_exception_ptr(TransportError(C::networkConnectionLost, "t")), true, false},
        {std::make_exception_ptr(TransportError(C::secureConnectionFailed, "t")), true, false},
        {std::make_exception_ptr(TransportError(C::cancelled, "t")), false, true},
        {std::make_exception_ptr(TransportError(C::unsupportedURL, "t")), false, false},
        {std::make_exception_ptr(DownloadError::rateLimited(429, "x")), true, false},
        {std::make_exception_ptr(DownloadError::stalled("p", 1)), true, false},
        {std::make_exception_ptr(DownloadError::invalidArtifact("p", "r")), true, false},
        {std::make_exception_ptr(DownloadError::networkDisabled("o")), false, false},
        {std::make_exception_ptr(DownloadError::modelMissing("r", {})), false, false},
        {std::make_exception_ptr(DownloadError::htmlErrorResponse("p", "s")), false, false},
        {httpFailure("HTTP", 500), true, false},
        {httpFailure("HTTP", 599), true, false},
        {httpFailure("HTTP", 600), false, false},
        {httpFailure("HTTP", 499), false, false},
        {httpFailure("HTTP", 404), false, false},
        {httpFailure("http", 503), false, false},
        {std::make_exception_ptr(RetryPolicy::RetryAfterHint(
             std::make_exception_ptr(DownloadError::rateLimited(429, "x")), 3)),
         false, false},
        {std::make_exception_ptr(platform::CancellationError()), false, true},
        {std::make_exception_ptr(std::runtime_error("other")), false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The row index is printed because an exception_ptr has no readable form in a failure
        // message.
        EXPECT_EQ(isTransientNetworkError(cases[i].error), cases[i].transient) << "case " << i;
        EXPECT_EQ(isCancellationError(cases[i].error), cases[i].cancellation) << "case " << i;
    }
}

// Builds a chain of three exceptions, outer to middle to cancelled, in which the two outer ones
// are plain runtime_errors. Finding the cancellation therefore means walking the whole chain.
TEST(ErrorClassificationTest, CancellationIsFoundDeepInANestedChain) {
    std::exception_ptr chained;
    try {
        try {
            try {
                throw TransportError(TransportError::Code::cancelled, "cancelled");
            } catch (...) {
                // throw_with_nested stores the exception currently being handled, so it has to be
                // called inside the catch block.
                std::throw_with_nested(std::runtime_error("middle"));
            }
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (...) {
        // The exception_ptr keeps the chain alive after the handler ends.
        chained = std::current_exception();
    }
    EXPECT_TRUE(isCancellationError(chained));
    EXPECT_FALSE(isTransientNetworkError(chained));
}

TEST(ErrorClassificationTest, FileNotFoundTests) {
    namespace fs = std::filesystem;
    EXPECT_TRUE(isFileNotFoundError(std::make_exception_ptr(
        fs::filesystem_error("x", std::make_error_code(std::errc::no_such_file_or_directory)))));
    // The exception type alone does not decide; the same filesystem_error with permission_denied
    // is not a missing file.
    EXPECT_FALSE(isFileNotFoundError(
        std::make_exception_ptr(fs::filesystem_error("x", std::make_error_code(std::errc::permission_denied)))));
    // The project's own error type counts as well, judged by its fileNoSuchFile code.
    EXPECT_TRUE(isFileNotFoundError(std::make_exception_ptr(
        ModelFileError(ModelFileError::Code::fileNoSuchFile, "p", "Model file not found: p"))));
    std::exception_ptr nested;
    try {
        try {
            // This is a plain system_error, not a filesystem_error, and it is hidden one level
            // down, so both the base type and the nesting have to be handled.
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        } catch (...) {
            std::throw_with_nested(std::runtime_error("wrapper"));
        }
    } catch (...) {
        nested = std::current_exception();
    }
    EXPECT_TRUE(isFileNotFoundError(nested));
}

}  // namespace
}  // namespace ombrisonic
