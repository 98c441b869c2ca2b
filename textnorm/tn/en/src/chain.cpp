#include "textnorm/tn/en/chain.h"

#include "textnorm/tn/en/address_class.h"
#include "textnorm/tn/en/cardinal.h"
#include "textnorm/tn/en/date.h"
#include "textnorm/tn/en/decimal.h"
#include "textnorm/tn/en/electronic.h"
#include "textnorm/tn/en/fraction.h"
#include "textnorm/tn/en/math.h"
#include "textnorm/tn/en/measure.h"
#include "textnorm/tn/en/money.h"
#include "textnorm/tn/en/ordinal.h"
#include "textnorm/tn/en/range.h"
#include "textnorm/tn/en/roman_class.h"
#include "textnorm/tn/en/serial.h"
#include "textnorm/tn/en/telephone.h"
#include "textnorm/tn/en/time.h"
#include "textnorm/tn/en/whitelist.h"
#include "textnorm/tn/en/word.h"

#include <array>

namespace textnorm::tn::en {

std::span<const TnClass> convert_chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
        TnClass{math::parse, 96},
        TnClass{roman::parse, 94},
        TnClass{money::parse, 95},
        TnClass{measure::parse, 90},
        TnClass{address::parse, 89},
        TnClass{date::parse, 88},
        TnClass{time::parse, 85},
        TnClass{fraction::parse, 81},
        TnClass{electronic::parse, 82},
        TnClass{range::parse, 79},
        TnClass{telephone::parse, 78},
        TnClass{ordinal::parse, 75},
        TnClass{decimal::parse, 73},
        TnClass{cardinal::parse, 70},
        TnClass{serial::parse, 65},
        TnClass{word::parse, 60},
    };
    return classes;
}

std::span<const TnClass> expression_chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
        TnClass{math::parse, 96},
        TnClass{roman::parse, 94},
        TnClass{money::parse, 95},
        TnClass{measure::parse, 90},
        TnClass{date::parse, 88},
        TnClass{time::parse, 85},
        TnClass{fraction::parse, 81},
        TnClass{electronic::parse, 82},
        TnClass{range::parse, 79},
        TnClass{telephone::parse, 78},
        TnClass{ordinal::parse, 75},
        TnClass{decimal::parse, 73},
        TnClass{cardinal::parse, 70},
    };
    return classes;
}

}  // namespace textnorm::tn::en
