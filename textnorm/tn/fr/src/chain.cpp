/*
 * Lists the French parsers, each paired with a number, as one fixed table that callers get as a
 * span.
 */
#include "textnorm/tn/fr/chain.h"

#include "textnorm/tn/fr/cardinal.h"
#include "textnorm/tn/fr/date.h"
#include "textnorm/tn/fr/decimal.h"
#include "textnorm/tn/fr/electronic.h"
#include "textnorm/tn/fr/measure.h"
#include "textnorm/tn/fr/money.h"
#include "textnorm/tn/fr/ordinal.h"
#include "textnorm/tn/fr/telephone.h"
#include "textnorm/tn/fr/time.h"
#include "textnorm/tn/fr/whitelist.h"

#include <array>

namespace textnorm::tn::fr {

std::span<const TnClass> chain() {
    // Static storage is what keeps the returned span valid after the call. Rows and numbers fall
    // together, from 100 to 70, so place a new row to match its number.
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100}, TnClass{money::parse, 95},     TnClass{measure::parse, 90},
        TnClass{date::parse, 88},       TnClass{time::parse, 85},      TnClass{electronic::parse, 82},
        TnClass{telephone::parse, 78},  TnClass{ordinal::parse, 75},   TnClass{decimal::parse, 73},
        TnClass{cardinal::parse, 70},
    };
    return classes;
}

}  // namespace textnorm::tn::fr
