#include "textnorm/tn/de/chain.h"

#include "textnorm/tn/de/cardinal.h"
#include "textnorm/tn/de/date.h"
#include "textnorm/tn/de/decimal.h"
#include "textnorm/tn/de/electronic.h"
#include "textnorm/tn/de/measure.h"
#include "textnorm/tn/de/money.h"
#include "textnorm/tn/de/ordinal.h"
#include "textnorm/tn/de/score.h"
#include "textnorm/tn/de/telephone.h"
#include "textnorm/tn/de/time.h"
#include "textnorm/tn/de/version.h"
#include "textnorm/tn/de/whitelist.h"

#include "textnorm/tn/lettered_number.h"
#include "textnorm/tn/month_first_date.h"

#include <array>

namespace textnorm::tn::de {

namespace {

// After "am", "der"...: a date, else an ordinal, with the article.
std::optional<std::string> after_article(std::string_view span) {
    if (auto spoken = date::parse_after_article(span)) return spoken;
    return ordinal::parse_after_article(span);
}

// A date opens with its day or year, or with an English month name; it is
// 3 words at most, runs of commas aside.
std::size_t date_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    if (!starts_with_digit(tokens, start) && !may_open_month_first_date(tokens.text(start))) return start;
    return tokens.after_words(start, 3, last, true);
}


// A telephone number, after a word that announces it ("Telefon: 089 1234567") or alone.
std::optional<std::string> telephone_number(std::string_view span) {
    if (auto spoken = telephone::parse_after_word(span)) return spoken;
    return telephone::parse(span);
}

// A number alone opens with a digit, "+" or "(", the word before one with a letter.
std::size_t telephone_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const char c = tokens.text(start).front();
    if ((c >= '0' && c <= '9') || c == '+' || c == '(') return digit_groups(tokens, start, last);
    return telephone::after_word_reach(tokens, start, last);
}

}  // namespace

namespace {

// "52115a": letters no class reads after a number, said after it.
std::optional<std::string> lettered_number(std::string_view span) {
    return read_lettered_number(span, cardinal::parse);
}

}  // namespace

// A time opens with its hour ("9 : 30 Uhr", "9 Uhr 30"); an address is one
// word. A date or an ordinal after "am", "zum", "den"... is read with the
// article, whose case its ending follows: before the dates, and no class
// before the ordinals reads an article. A version number is read before it
// could be a date ("Version 4.2.1"), a score before it could be a time
// ("2:1", "Endstand 10:12").
std::span<const TnClass> chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100, one_word},
        TnClass{money::parse, 95, money::reach},
        TnClass{measure::parse, 90, number_then_unit},
        TnClass{version::parse, 89, version::reach},
        TnClass{after_article, 88, date::after_article_reach},
        TnClass{date::parse, 88, date_reach},
        TnClass{score::parse_in_sentence, 86, score::sentence_reach},
        TnClass{time::parse, 85, digit_first_words<4>},
        TnClass{electronic::parse, 82, one_word},
        TnClass{date::parse_year_range, 80, digit_first_words<1>},
        TnClass{telephone_number, 78, telephone_reach},
        TnClass{ordinal::parse_before_word, 75, digit_first_words<2>},
        TnClass{decimal::parse, 73, scaled_number},
        TnClass{cardinal::parse, 70, grouped_number},
        TnClass{lettered_number, 68, one_word},
    };
    return classes;
}

}  // namespace textnorm::tn::de
