#include "textnorm/tn/en/chain.h"

#include "textnorm/tn/en/whitelist.h"

#include <array>

namespace textnorm::tn::en {

std::span<const TnClass> convert_chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
    };
    return classes;
}

std::span<const TnClass> expression_chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
    };
    return classes;
}

}  // namespace textnorm::tn::en
