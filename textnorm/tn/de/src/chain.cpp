#include "textnorm/tn/de/chain.h"

#include "textnorm/tn/de/whitelist.h"

#include <array>

namespace textnorm::tn::de {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
    };
    return classes;
}

}  // namespace textnorm::tn::de
