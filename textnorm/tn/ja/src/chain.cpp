#include "textnorm/tn/ja/chain.h"

#include "textnorm/tn/ja/cardinal.h"
#include "textnorm/tn/ja/date.h"
#include "textnorm/tn/ja/decimal.h"
#include "textnorm/tn/ja/electronic.h"
#include "textnorm/tn/ja/measure.h"
#include "textnorm/tn/ja/money.h"
#include "textnorm/tn/ja/ordinal.h"
#include "textnorm/tn/ja/telephone.h"
#include "textnorm/tn/ja/time.h"
#include "textnorm/tn/ja/whitelist.h"

#include <array>

namespace textnorm::tn::ja {

std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100}, TnClass{money::parse, 95},      TnClass{measure::parse, 90},
        TnClass{date::parse, 88},       TnClass{time::parse, 85},       TnClass{electronic::parse, 82},
        TnClass{telephone::parse, 78},  TnClass{ordinal::parse, 75},    TnClass{decimal::parse, 73},
        TnClass{cardinal::parse, 70},
    };
    return classes;
}

}  // namespace textnorm::tn::ja
