#pragma once
// Why a model's installation failed: a reason for the log (status, file,
// system error) and a message for the user that says what happened in their
// words and what to do. Pure; safe from any thread.
#include <exception>
#include <string>

namespace talvero {

struct InstallFailure {
    enum class Cause {
        diskFull,        // no space (or a file-size limit) where the model is written
        hostRefused,     // the model host said no: a 4xx status, a file it does not have
        hostTrouble,     // the model host failed: 5xx after the retries, busy, a broken answer
        network,         // the connection failed
        stalled,         // no data for the watchdog's window, after the retries
        damagedFile,     // a downloaded file was not the model's (size or hash)
        cannotWrite,     // another error of the disk
        other,
    };
    Cause cause = Cause::other;
    std::string reason;   // for the log: what failed, with the status, file or system error
    std::string message;  // for the user, next to Retry
};

// Not for a cancellation (isCancellationError): that is no failure.
InstallFailure describeInstallFailure(const std::exception_ptr& error);

}  // namespace talvero
