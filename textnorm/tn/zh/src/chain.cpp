#include "textnorm/tn/zh/chain.h"

#include "textnorm/tn/zh/whitelist.h"

#include <array>

namespace textnorm::tn::zh {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
    };
    return classes;
}

}  // namespace textnorm::tn::zh
