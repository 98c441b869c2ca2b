#include "textnorm/tn/hi/chain.h"

#include "textnorm/tn/hi/cardinal.h"
#include "textnorm/tn/hi/date.h"
#include "textnorm/tn/hi/decimal.h"
#include "textnorm/tn/hi/electronic.h"
#include "textnorm/tn/hi/measure.h"
#include "textnorm/tn/hi/money.h"
#include "textnorm/tn/hi/ordinal.h"
#include "textnorm/tn/hi/telephone.h"
#include "textnorm/tn/hi/time.h"
#include "textnorm/tn/hi/whitelist.h"

#include <array>

namespace textnorm::tn::hi {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100}, TnClass{money::parse, 95},     TnClass{measure::parse, 90},
        TnClass{date::parse, 88},       TnClass{time::parse, 85},      TnClass{electronic::parse, 82},
        TnClass{telephone::parse, 78},  TnClass{ordinal::parse, 75},   TnClass{decimal::parse, 73},
        TnClass{cardinal::parse, 70},
    };
    return classes;
}

}  // namespace textnorm::tn::hi
