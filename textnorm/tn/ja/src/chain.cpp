#include "textnorm/tn/ja/chain.h"

#include "textnorm/tn/ja/cardinal.h"
#include "textnorm/tn/ja/date.h"
#include "textnorm/tn/ja/decimal.h"
#include "textnorm/tn/ja/electronic.h"
#include "textnorm/tn/ja/measure.h"
#include "textnorm/tn/ja/money.h"
#include "textnorm/tn/ja/number_words.h"
#include "textnorm/tn/ja/ordinal.h"
#include "textnorm/tn/ja/telephone.h"
#include "textnorm/tn/ja/time.h"
#include "textnorm/tn/ja/whitelist.h"

#include "textnorm/tn/month_first_date.h"
#include "textnorm/tn/ratio.h"

#include <algorithm>
#include <array>

namespace textnorm::tn::ja {

namespace {

// A date opens with its year or day, or with an English month name: "2024年3月
// 5", "May 5, 2024"; three words at most, runs of commas aside.
std::size_t date_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    if (!starts_with_digit(tokens, start) && !may_open_month_first_date(tokens.text(start))) return start;
    return tokens.after_words(start, 3, last, true);
}

// An ordinal is one word opening with 第 or a digit: "第3", "3rd".
std::size_t ordinal_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const bool opens = starts_with_digit(tokens, start) || tokens.text(start).starts_with("\u7B2C");
    return opens ? one_word(tokens, start, last) : start;
}

}  // namespace

std::optional<std::string> ratio(std::string_view span) {
    return read_ratio(span, number_to_words, "tai");
}


// A time opens with its hour ("9 : 30", "9時 30"); an address is one word.
std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100, one_word}, TnClass{money::parse, 95, money::reach},      TnClass{measure::parse, 90, number_then_unit},
        TnClass{date::parse, 88, date_reach}, TnClass{ratio, 86, digit_first_words<1>}, TnClass{time::parse, 85, digit_first_words<3>},
        TnClass{electronic::parse, 82, one_word},
        TnClass{date::parse_year_range, 80, digit_first_words<1>},
        TnClass{telephone::parse, 78, digit_groups},  TnClass{ordinal::parse, 75, ordinal_reach},    TnClass{decimal::parse, 73, scaled_number},
        TnClass{cardinal::parse, 70, grouped_number},
    };
    return classes;
}

}  // namespace textnorm::tn::ja
