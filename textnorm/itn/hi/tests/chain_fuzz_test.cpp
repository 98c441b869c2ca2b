// All rewriters in chain order over long and random texts: every output is
// valid UTF-8, and no rewriter but the fraction one makes more words.

#include "textnorm/itn/hi/address.h"
#include "textnorm/itn/hi/cardinal.h"
#include "textnorm/itn/hi/date.h"
#include "textnorm/itn/hi/decimal.h"
#include "textnorm/itn/hi/fraction.h"
#include "textnorm/itn/hi/measure.h"
#include "textnorm/itn/hi/money.h"
#include "textnorm/itn/hi/ordinal.h"
#include "textnorm/itn/hi/telephone.h"
#include "textnorm/itn/hi/time.h"
#include "textnorm/itn/hi/whitelist.h"
#include "textnorm/text_util.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace hi = textnorm::itn::hi;

namespace {

using Pass = std::string (*)(std::string_view);

// `name` labels failures, and `may_add_words` exempts a pass from the word count check.
struct NamedPass {
    const char* name;
    Pass run;
    bool may_add_words;
};

// The order matters, because each pass reads what the one before it wrote. Money, date, time and
// measure come before cardinal, which would otherwise turn their number words into digits first.
// Telephone and address come after it and join digit words. Fraction may add words, since one word
// such as "डेढ़" becomes "१ १/२".
const NamedPass kChain[] = {
    {"whitelist", hi::whitelist::process, false}, {"money", hi::money::process, false},
    {"date", hi::date::process, false},           {"time", hi::time::process, false},
    {"measure", hi::measure::process, false},     {"fraction", hi::fraction::process, true},
    {"ordinal", hi::ordinal::process, false},     {"decimal", hi::decimal::process, false},
    {"cardinal", hi::cardinal::process, false},   {"telephone", hi::telephone::process, false},
    {"address", hi::address::process, false},
};

// Number words, scales, fraction prefixes, units, separators and words with punctuation attached
// are mixed, so that phrases the passes look for arise by chance, whole or broken off.
const char* const kVocabulary[] = {
    "एक", "दो", "पाँच", "दस", "पंद्रह", "सौ", "हज़ार", "हजार", "लाख", "करोड़", "अरब", "डेढ़",
    "ढाई", "सवा", "साढ़े", "पौने", "पौन", "दशमलव", "बटा", "सही", "चौथाई", "तिहाई", "आधा", "पाव",
    "बजे", "बजकर", "घंटा", "घंटे", "मिनट", "सेकंड", "से", "तक", "की", "सन", "ईसा", "पूर्व",
    "ईसवी", "अगस्त", "मार्च", "रुपये", "पैसे", "और", "डॉलर", "किलोमीटर", "प्रति", "बाई", "मीटर",
    "पाँचवीं", "सौवें", "अठाहरवीं", "प्लस", "nine", "one", "/", "-", "हाइफन", "१२", "३४,", "लोग",
    "सौ,", "बीस.", "डॉक्टर", "12", "x",
};

// Builds `words` items, each preceded by its separator, so the text starts with whitespace. About
// one separator in ten is a tab and a space, and one in ten a no-break space. About one item in
// ten is a random code point instead of a vocabulary word.
std::string random_text(std::mt19937& rng, std::size_t words) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kVocabulary) - 1);
    std::uniform_int_distribution<int> space(0, 9);
    std::uniform_int_distribution<std::uint32_t> cp(0x20, 0x10FFFF);
    std::string out;
    for (std::size_t k = 0; k < words; ++k) {
        const int s = space(rng);
        out += s == 0 ? "\t " : (s == 1 ? "\u00A0" : " ");
        if (space(rng) == 0) {
            char32_t c = cp(rng);
            // Surrogates have no valid UTF-8 form; letting them in would make the input itself
            // invalid and the output check meaningless.
            if (c >= 0xD800 && c <= 0xDFFF) c = U'x';
            textnorm::text::append_utf8(out, c);
        } else {
            out += kVocabulary[pick(rng)];
        }
    }
    return out;
}

// Returns void because the ASSERT macros need it. A failed one leaves this function only, with
// `text` still holding the input of the failing pass.
void run_chain_checked(const std::string& input) {
    std::string text = input;
    for (const auto& pass : kChain) {
        std::string out = pass.run(text);
        ASSERT_TRUE(textnorm::text::is_valid_utf8(out)) << pass.name << ": " << text;
        if (!pass.may_add_words) {
            // The count is compared with this pass's own input, not the original text, so words
            // added by the fraction pass are not charged to later ones.
            ASSERT_LE(textnorm::text::count_words(out), textnorm::text::count_words(text))
                << pass.name << ": " << text;
        }
        text = std::move(out);
    }
}

TEST(HiChainFuzz, RandomTextsStayWellFormed) {
    std::mt19937 rng(20240613);
    // Lengths run from 1 to 40 words, each used in ten rounds.
    for (int round = 0; round < 400; ++round) {
        run_chain_checked(random_text(rng, 1 + static_cast<std::size_t>(round % 40)));
    }
}

TEST(HiChainFuzz, LongTextsFinish) {
    std::mt19937 rng(7);
    run_chain_checked(random_text(rng, 10000));
    // Long runs of number words and of scale words alone.
    std::string hundreds;
    std::string units;
    for (int k = 0; k < 10000; ++k) {
        hundreds += "सौ ";
        units += k % 2 == 0 ? "एक " : "सवा ";
    }
    run_chain_checked(hundreds);
    run_chain_checked(units);
    // The trailing space in `hundreds` keeps the added words separate. A decimal point or ordinal
    // after ten thousand number words tests the look-back over a very long run.
    run_chain_checked(hundreds + "दशमलव पाँच");
    run_chain_checked(hundreds + "सौवें");
}

}  // namespace
