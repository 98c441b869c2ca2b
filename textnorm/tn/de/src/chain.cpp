#include "textnorm/tn/de/chain.h"

#include "textnorm/tn/de/cardinal.h"
#include "textnorm/tn/de/date.h"
#include "textnorm/tn/de/decimal.h"
#include "textnorm/tn/de/electronic.h"
#include "textnorm/tn/de/measure.h"
#include "textnorm/tn/de/money.h"
#include "textnorm/tn/de/ordinal.h"
#include "textnorm/tn/de/telephone.h"
#include "textnorm/tn/de/time.h"
#include "textnorm/tn/de/whitelist.h"

#include <array>

namespace textnorm::tn::de {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100}, TnClass{money::parse, 95},     TnClass{measure::parse, 90},
        TnClass{date::parse, 88},       TnClass{time::parse, 85},      TnClass{electronic::parse, 82},
        TnClass{telephone::parse, 78},  TnClass{ordinal::parse, 75},   TnClass{decimal::parse, 73},
        TnClass{cardinal::parse, 70},
    };
    return classes;
}

}  // namespace textnorm::tn::de
