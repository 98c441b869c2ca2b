#pragma once
// The range check the decoder's stride and size guards share.

#include <cstdint>

namespace ombrisonic::tdt {

inline bool fitsInt32(std::int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace ombrisonic::tdt
