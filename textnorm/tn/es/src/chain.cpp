#include "textnorm/tn/es/chain.h"

#include "textnorm/tn/es/whitelist.h"

#include <array>

namespace textnorm::tn::es {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
    };
    return classes;
}

}  // namespace textnorm::tn::es
