#include "textnorm/tn/fr/chain.h"

#include "textnorm/tn/fr/whitelist.h"

#include <array>

namespace textnorm::tn::fr {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
    };
    return classes;
}

}  // namespace textnorm::tn::fr
