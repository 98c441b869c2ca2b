#include "textnorm/tn/hi/chain.h"

#include "textnorm/tn/hi/cardinal.h"
#include "textnorm/tn/hi/date.h"
#include "textnorm/tn/hi/decimal.h"
#include "textnorm/tn/hi/electronic.h"
#include "textnorm/tn/hi/measure.h"
#include "textnorm/tn/hi/money.h"
#include "textnorm/tn/hi/number_words.h"
#include "textnorm/tn/hi/ordinal.h"
#include "textnorm/tn/hi/telephone.h"
#include "textnorm/tn/hi/time.h"
#include "textnorm/tn/hi/whitelist.h"

#include "textnorm/tn/month_first_date.h"
#include "textnorm/tn/ratio.h"

#include <array>

namespace textnorm::tn::hi {

namespace {

// A date opens with its day or year, or with an English month name; it is
// 3 words at most, runs of commas aside.
std::size_t date_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    if (!starts_with_digit(tokens, start) && !may_open_month_first_date(tokens.text(start))) return start;
    return tokens.after_words(start, 3, last, true);
}

}  // namespace

std::optional<std::string> ratio(std::string_view span) {
    return read_ratio(span, number_to_words, "anupaat");
}

// A time opens with its hour ("5 baj kar 10 minat"); an address is one word.
std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100, one_word}, TnClass{money::parse, 95, money::reach},     TnClass{measure::parse, 90, number_then_unit},
        TnClass{date::parse, 88, date_reach}, TnClass{ratio, 86, digit_first_words<1>}, TnClass{time::parse, 85, digit_first_words<5>},
        TnClass{electronic::parse, 82, one_word},
        TnClass{date::parse_year_range, 80, digit_first_words<1>},
        TnClass{telephone::parse, 78, digit_groups},  TnClass{ordinal::parse, 75, digit_first_words<1>},   TnClass{decimal::parse, 73, scaled_number},
        TnClass{cardinal::parse, 70, grouped_number},
    };
    return classes;
}

}  // namespace textnorm::tn::hi
