#include "textnorm/tn/es/chain.h"

#include "textnorm/tn/es/cardinal.h"
#include "textnorm/tn/es/date.h"
#include "textnorm/tn/es/decimal.h"
#include "textnorm/tn/es/electronic.h"
#include "textnorm/tn/es/measure.h"
#include "textnorm/tn/es/money.h"
#include "textnorm/tn/es/number_words.h"
#include "textnorm/tn/es/ordinal.h"
#include "textnorm/tn/es/telephone.h"
#include "textnorm/tn/es/time.h"
#include "textnorm/tn/es/whitelist.h"

#include "textnorm/tn/lettered_number.h"
#include "textnorm/tn/month_first_date.h"
#include "textnorm/tn/ratio.h"

#include <array>

namespace textnorm::tn::es {

namespace {

// A date opens with its day or year, or with an English month name; it is
// 5 words at most, runs of commas aside.
std::size_t date_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    if (!starts_with_digit(tokens, start) && !may_open_month_first_date(tokens.text(start))) return start;
    return tokens.after_words(start, 5, last, true);
}

// A telephone number, after a word that announces it ("teléfono 612.345.678")
// or alone.
std::optional<std::string> telephone_number(std::string_view span) {
    if (auto spoken = telephone::parse_after_word(span)) return spoken;
    return telephone::parse(span);
}

// A number alone opens with a digit, "+" or "(", the word before one with a letter.
// A currency name after the number makes it an amount ("612.345.678 euros").
std::size_t telephone_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const char c = tokens.text(start).front();
    const std::size_t end = (c >= '0' && c <= '9') || c == '+' || c == '(' ? digit_groups(tokens, start, last)
                                                                         : telephone::after_word_reach(tokens, start, last);
    const bool amount = end > start && end < tokens.size() && tokens.spaced(end) && money::currency_word(tokens.text(end));
    return amount ? start : end;
}

}  // namespace

std::optional<std::string> ratio(std::string_view span) {
    return read_ratio(span, number_to_words, "a");
}


namespace {

// "52115a": letters no class reads after a number, said after it.
std::optional<std::string> lettered_number(std::string_view span) {
    return read_lettered_number(span, cardinal::parse);
}

}  // namespace

// A time opens with its hour ("14 : 05"); an address is one word.
std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100, one_word}, TnClass{money::parse, 95, money::reach},     TnClass{measure::parse, 90, number_then_unit},
        TnClass{date::parse, 88, date_reach}, TnClass{ratio, 86, digit_first_words<1>}, TnClass{time::parse, 85, digit_first_words<3>},
        TnClass{electronic::parse, 82, one_word},
        TnClass{date::parse_year_range, 80, digit_first_words<1>},
        TnClass{telephone_number, 78, telephone_reach},  TnClass{ordinal::parse, 75, digit_first_words<1>},   TnClass{decimal::parse, 73, scaled_number},
        TnClass{cardinal::parse, 70, grouped_number},
        TnClass{lettered_number, 68, one_word},
    };
    return classes;
}

}  // namespace textnorm::tn::es
