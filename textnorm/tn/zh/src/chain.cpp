#include "textnorm/tn/zh/chain.h"

#include "textnorm/tn/zh/cardinal.h"
#include "textnorm/tn/zh/date.h"
#include "textnorm/tn/zh/decimal.h"
#include "textnorm/tn/zh/electronic.h"
#include "textnorm/tn/zh/measure.h"
#include "textnorm/tn/zh/money.h"
#include "textnorm/tn/zh/number_words.h"
#include "textnorm/tn/zh/ordinal.h"
#include "textnorm/tn/zh/telephone.h"
#include "textnorm/tn/zh/time.h"
#include "textnorm/tn/zh/whitelist.h"

#include "textnorm/tn/month_first_date.h"
#include "textnorm/tn/ratio.h"

#include <array>

namespace textnorm::tn::zh {

namespace {

// A date opens with the digits of its year, month or day, with 年 or 月 when
// those digits are left out, or with an English month name: "2024年 3 月 5
// 日"; five words at most, runs of commas aside.
std::size_t date_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const std::string_view first = tokens.text(start);
    const bool opens = starts_with_digit(tokens, start) || first.starts_with("\u5E74") ||
                       first.starts_with("\u6708") || may_open_month_first_date(first);
    return opens ? tokens.after_words(start, 5, last, true) : start;
}

// An ordinal opens with 第, which may stand apart from its digits ("第 3"),
// or is one word opening with a digit ("3rd").
std::size_t ordinal_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    if (tokens.text(start).starts_with("\u7B2C")) return tokens.after_words(start, 2, last);
    return starts_with_digit(tokens, start) ? one_word(tokens, start, last) : start;
}

// A telephone number after a word that announces it ("电话 88886666"), with
// separators, or a mobile number of eleven digits alone.
std::optional<std::string> telephone_number(std::string_view span) {
    if (auto spoken = telephone::parse_after_word(span)) return spoken;
    if (auto spoken = telephone::parse(span)) return spoken;
    return telephone::parse_mobile(span);
}

// A number alone opens with a digit, "+" or "(", the word before one with its word.
std::size_t telephone_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const char c = tokens.text(start).front();
    if ((c >= '0' && c <= '9') || c == '+' || c == '(') return digit_groups(tokens, start, last);
    return telephone::after_word_reach(tokens, start, last);
}

}  // namespace

std::optional<std::string> ratio(std::string_view span) {
    return read_ratio(span, number_to_words, "bi");
}


// A time opens with its hour ("9 : 30", "9点 30 分"); an address is one word.
std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100, one_word}, TnClass{money::parse, 95, money::reach},      TnClass{measure::parse, 90, number_then_unit},
        TnClass{date::parse, 88, date_reach}, TnClass{ratio, 86, digit_first_words<1>}, TnClass{time::parse, 85, digit_first_words<3>},
        TnClass{electronic::parse, 82, one_word},
        TnClass{date::parse_year_range, 80, digit_first_words<1>},
        TnClass{telephone_number, 78, telephone_reach},  TnClass{ordinal::parse, 75, ordinal_reach},    TnClass{decimal::parse, 73, scaled_number},
        TnClass{cardinal::parse, 70, grouped_number},
    };
    return classes;
}

}  // namespace textnorm::tn::zh
