#pragma once
// Why the transcript store could not read or write. Callers of fetches treat
// the error as an empty result; callers of save ignore it (the changes stay in
// the context and the next save writes them).

#include <stdexcept>
#include <string>

namespace talvero {

class StoreError : public std::runtime_error {
public:
    enum class Code {
        cannotOpen,    // the file is unreadable, damaged or of another schema version
        readFailed,    // a fetch failed
        writeFailed,   // a save failed; nothing of it was written
        duplicateID,   // another object with this id is already in the store or the context
        readOnly,      // the file is shown but cannot be written (full disk, read-only file or folder):
                       // the change was refused, nothing of it written
        notAsked,      // "Delete everything" could not even be asked: nothing is kept for a later start
    };

    StoreError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    // `reason`: why this computer refused it, in the user's words with the
    // way out ("the transcript store could not be written because ...; ...").
    StoreError(Code code, const std::string& message, std::string reason)
        : std::runtime_error(message), code_(code), reason_(std::move(reason)) {}

    Code code() const noexcept { return code_; }
    // The refusal in the user's words; empty when the cause is not known
    // (what() then holds what SQLite said, for the log).
    const std::string& reason() const noexcept { return reason_; }

private:
    Code code_;
    std::string reason_;
};

}  // namespace talvero
