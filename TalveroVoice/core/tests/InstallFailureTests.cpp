// Why an installation failed, for the log and for the user, by the error the
// download ends with: the causes the whole install tests cannot bring about
// (a real full disk, a quota, a name that does not resolve, a busy host).
#include "InstallFailure.h"

#include "ombrisonic/download/DownloadError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace install_failure_tests {

using talvero::InstallFailure;
using talvero::describeInstallFailure;
using Cause = InstallFailure::Cause;
namespace fs = std::filesystem;

// The error a write to a full disk gives: /dev/full answers every write with ENOSPC.
std::exception_ptr fullDiskWrite() {
    // Should the open fail, written is -1 as well and errno still holds the open's error, so the
    // full disk row fails on its cause instead of passing without a real full disk error.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    const ssize_t written = fd >= 0 ? ::write(fd, "model", 5) : -1;
    // Copied before close(), which may set errno itself. A write that succeeds leaves 0 here, the
    // code for no error.
    const int error = written < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    return std::make_exception_ptr(fs::filesystem_error("Cannot write the partial file", fs::path("vocab.txt.partial"),
                                                        std::error_code(error, std::generic_category())));
}

// Each row hands over an exception and pins all three parts of the answer. The exception's type
// alone does not decide: among the filesystem errors, ENOSPC and EDQUOT both give diskFull while
// EACCES gives cannotWrite, and among the HTTP statuses, 429 gives hostTrouble but 403 gives
// hostRefused.
TEST(InstallFailureTest, EachCauseIsToldInTheUsersWordsAndLoggedWithItsReason) {
    using ombrisonic::DownloadError;
    using ombrisonic::TransportError;
    const std::string noSpace =
        "There is not enough free space on this computer for the model. Free up some disk space, then press Retry.";
    // The 403 arrives nested inside a downloadFailed error, so the status has to come from the
    // inner exception, and "sub/encoder-model.int8.onnx" is told by its last part alone. For the
    // name that does not resolve, the transport's own words go into the reason but not into the
    // message. "No space left on device" and "Permission denied" are the C library's texts for the
    // codes, so those rows depend on its wording.
    const struct {
        const char* name;
        std::exception_ptr error;
        Cause cause;
        // Just a part the reason must contain, so more detail may stand around it; the message has
        // to equal shown in full.
        std::string logged;  // in the reason
        std::string shown;
    } cases[] = {
        {"a full disk", fullDiskWrite(), Cause::diskFull, "No space left on device", noSpace},
        {"a quota", std::make_exception_ptr(fs::filesystem_error("Cannot write file", fs::path("x"),
                                                                 std::error_code(EDQUOT, std::generic_category()))),
         Cause::diskFull, "no space: ", noSpace},
        {"a folder that cannot be written",
         std::make_exception_ptr(fs::filesystem_error("Cannot open the partial file", fs::path("x"),
                                                      std::error_code(EACCES, std::generic_category()))),
         Cause::cannotWrite, "disk error: ",
         "The model's files could not be saved (Permission denied). Check the disk and its permissions, then press "
         "Retry."},
        {"a name that does not resolve",
         std::make_exception_ptr(TransportError(TransportError::Code::cannotFindHost, "Could not resolve host")),
         Cause::network, "the model host's name was not found (Could not resolve host)",
         "The network connection failed: the model host's name was not found. Check this computer's connection, "
         "then press Retry."},
        {"a busy host", std::make_exception_ptr(DownloadError::rateLimited(429, "Rate limited while downloading x")),
         Cause::hostTrouble, "HTTP 429 after retries",
         "The model host is busy (HTTP 429). Wait a few minutes, then press Retry."},
        {"a forbidden file",
         std::make_exception_ptr(DownloadError::downloadFailed(
             "sub/encoder-model.int8.onnx", std::make_exception_ptr(ombrisonic::DomainError::httpStatus(403)))),
         Cause::hostRefused, "HTTP 403 for encoder-model.int8.onnx",
         "The model host refused the download (HTTP 403 for encoder-model.int8.onnx). Try again later; if it keeps "
         "refusing, update Talvero Vurer."},
        {"an HTML page for a file",
         std::make_exception_ptr(DownloadError::invalidArtifact("vocab.txt", "response body begins with HTML markup")),
         Cause::damagedFile, "vocab.txt was not the model's file after retries",
         "The model host sent something other than vocab.txt. Wait a while, then press Retry."},
        {"a file the listing lacks", std::make_exception_ptr(DownloadError::modelNotFound("config.json")),
         Cause::hostRefused, "config.json is not among the host's files",
         "The model host does not have config.json. Try again later; if it keeps failing, update Talvero Vurer."},
        {"something else", std::make_exception_ptr(std::runtime_error("Out of tokens.")), Cause::other,
         "Out of tokens.", "The model could not be installed (Out of tokens.). Press Retry to try again."},
    };
    for (const auto& c : cases) {
        // A failed EXPECT does not end the test, so later rows still run and this trace tells
        // which row a failure belongs to.
        SCOPED_TRACE(c.name);
        const InstallFailure failure = describeInstallFailure(c.error);
        EXPECT_EQ(failure.cause, c.cause);
        EXPECT_NE(failure.reason.find(c.logged), std::string::npos) << failure.reason;
        EXPECT_EQ(failure.message, c.shown);
    }
}

}  // namespace install_failure_tests
