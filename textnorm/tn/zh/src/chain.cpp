#include "textnorm/tn/zh/chain.h"

#include "textnorm/tn/zh/cardinal.h"
#include "textnorm/tn/zh/date.h"
#include "textnorm/tn/zh/decimal.h"
#include "textnorm/tn/zh/electronic.h"
#include "textnorm/tn/zh/measure.h"
#include "textnorm/tn/zh/money.h"
#include "textnorm/tn/zh/ordinal.h"
#include "textnorm/tn/zh/telephone.h"
#include "textnorm/tn/zh/time.h"
#include "textnorm/tn/zh/whitelist.h"

#include <array>

namespace textnorm::tn::zh {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100}, TnClass{money::parse, 95},      TnClass{measure::parse, 90},
        TnClass{date::parse, 88},       TnClass{time::parse, 85},       TnClass{electronic::parse, 82},
        TnClass{telephone::parse, 78},  TnClass{ordinal::parse, 75},    TnClass{decimal::parse, 73},
        TnClass{cardinal::parse, 70},
    };
    return classes;
}

}  // namespace textnorm::tn::zh
