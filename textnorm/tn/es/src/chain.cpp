#include "textnorm/tn/es/chain.h"

#include "textnorm/tn/es/cardinal.h"
#include "textnorm/tn/es/date.h"
#include "textnorm/tn/es/decimal.h"
#include "textnorm/tn/es/electronic.h"
#include "textnorm/tn/es/measure.h"
#include "textnorm/tn/es/money.h"
#include "textnorm/tn/es/ordinal.h"
#include "textnorm/tn/es/telephone.h"
#include "textnorm/tn/es/time.h"
#include "textnorm/tn/es/whitelist.h"

#include <array>

namespace textnorm::tn::es {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100}, TnClass{money::parse, 95},     TnClass{measure::parse, 90},
        TnClass{date::parse, 88},       TnClass{time::parse, 85},      TnClass{electronic::parse, 82},
        TnClass{telephone::parse, 78},  TnClass{ordinal::parse, 75},   TnClass{decimal::parse, 73},
        TnClass{cardinal::parse, 70},
    };
    return classes;
}

}  // namespace textnorm::tn::es
