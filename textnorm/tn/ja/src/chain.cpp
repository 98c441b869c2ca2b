#include "textnorm/tn/ja/chain.h"

#include "textnorm/tn/ja/whitelist.h"

#include <array>

namespace textnorm::tn::ja {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
    };
    return classes;
}

}  // namespace textnorm::tn::ja
