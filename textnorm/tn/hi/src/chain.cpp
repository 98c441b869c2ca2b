#include "textnorm/tn/hi/chain.h"

#include "textnorm/tn/hi/whitelist.h"

#include <array>

namespace textnorm::tn::hi {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
    };
    return classes;
}

}  // namespace textnorm::tn::hi
