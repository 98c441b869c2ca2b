#pragma once
// The one error of the link's cryptography; `what()` is the fixed message.

#include <stdexcept>

namespace sembrel {

class LinkCryptoError : public std::runtime_error {
public:
    enum class Code {
        encryptionFailed,        // no sealed box could be produced
        incorrectParameterSize,  // a box shorter than 28 bytes, or a key that is not 32 bytes
        authenticationFailure,   // the tag does not verify: wrong key or altered box
        randomFailed,            // the secure random generator failed; nothing is made
        primitiveFailed,         // the cryptographic library refused an operation
    };

    explicit LinkCryptoError(Code code);

    Code code() const noexcept { return code_; }
    static const char* message(Code code) noexcept;

    bool operator==(const LinkCryptoError& other) const noexcept { return code_ == other.code_; }

private:
    Code code_;
};

}  // namespace sembrel
