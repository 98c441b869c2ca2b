#pragma once
// Why a sliding-window token stream ended. Subscribers tell the cases apart by code().

#include <stdexcept>

namespace ombrisonic {

class SlidingWindowTokenStreamError : public std::runtime_error {
public:
    enum class Code {
        multipleSubscribers,
        unavailableJob,
        invalidNativeUpdate,
        invalidLineage,
    };

    explicit SlidingWindowTokenStreamError(Code code);

    Code code() const noexcept { return code_; }
    bool operator==(const SlidingWindowTokenStreamError& other) const noexcept { return code_ == other.code_; }

private:
    Code code_;
};

}  // namespace ombrisonic
