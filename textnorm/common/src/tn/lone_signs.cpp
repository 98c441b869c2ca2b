#include "textnorm/tn/lone_signs.h"

#include "icu_pattern.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace textnorm::tn {
namespace lone {
namespace {

struct Patterns {
    // Short runs of Latin letters on both sides of a glued "&", the run opening
    // a word: "?a=x&b=y" in a query keeps its sign for the address readers.
    std::unique_ptr<icu::RegexPattern> gluedAnd =
        compile_pattern(uR"((?<![\p{Latin}0-9_=&?/.@])(\p{Latin}{1,4})&(?=\p{Latin}{1,4}(?![\p{Latin}0-9_=&])))");
    std::unique_ptr<icu::RegexPattern> spacedAnd = compile_pattern(uR"((?<=\p{L})\s+&\s+(?=\p{L}))");
    // Not glued to a word or number before it, and no second group of digits
    // after a space: "+49 30 1234567" is a telephone number.
    std::unique_ptr<icu::RegexPattern> plus =
        compile_pattern(uR"((?<![\p{Latin}0-9+\-=])\+(?=[0-9]+(?:[.,][0-9]+)?(?![0-9.,]*[0-9]|[\s\-/]*[0-9(])))");
    // Not after a number: "第1 ~3名" is a range.
    std::unique_ptr<icu::RegexPattern> about = compile_pattern(uR"((?<![\p{Latin}0-9~])(?<![0-9]\s{1,3})~\s?(?=[0-9]))");
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

struct Words {
    std::string_view code, andWord, plus, about;
};

// Chinese and Japanese words stand glued, as their text is written.
constexpr Words kWords[] = {
    {"en", " and ", "plus ", "about "},  {"de", " und ", "plus ", "etwa "},       {"es", " y ", "más ", "unos "},
    {"fr", " et ", "plus ", "environ "}, {"it", " e ", "più ", "circa "},        {"hi", " aur ", "plus ", "lagbhag "},
    {"zh", "和", "正", "约"},            {"ja", "アンド", "プラス", "約"},
};

icu::UnicodeString replaced(const icu::RegexPattern* pattern, const icu::UnicodeString& text,
                            const icu::UnicodeString& with) {
    if (pattern == nullptr) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return text;
    icu::UnicodeString out = matcher->replaceAll(with, status);
    return U_SUCCESS(status) ? out : text;
}

void fold_minus(std::string& text) {
    static constexpr std::string_view kMinus = "\u2212";
    for (std::size_t at = text.find(kMinus); at != std::string::npos; at = text.find(kMinus, at + 1)) {
        text.replace(at, kMinus.size(), "-");
    }
}

}  // namespace
}  // namespace lone

std::string speak_lone_signs(std::string_view text, std::string_view lang) {
    using namespace lone;
    std::string out(text);
    fold_minus(out);
    const Words* words = nullptr;
    for (const Words& row : kWords) {
        if (row.code == lang || (lang.empty() && row.code == "en")) words = &row;
    }
    if (words == nullptr) return out;
    const bool amp = out.find('&') != std::string::npos;
    const bool plus = out.find('+') != std::string::npos;
    const bool tilde = out.find('~') != std::string::npos;
    if (!amp && !plus && !tilde) return out;
    if (tilde) {
        // "大约~50": the word already there says it.
        const std::string doubled = std::string(words->about) + "~";
        for (std::size_t at = out.find(doubled); at != std::string::npos; at = out.find(doubled, at)) {
            out.erase(at + words->about.size(), 1);
        }
    }
    const Patterns& p = patterns();
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(out);
    const auto word = [](std::string_view w) {
        // Replacement text: "$" and "\" are special to ICU; no word holds them.
        return icu::UnicodeString::fromUTF8(std::string(w));
    };
    if (amp) {
        u = replaced(p.gluedAnd.get(), u, icu::UnicodeString(u"$1") + word(words->andWord));
        u = replaced(p.spacedAnd.get(), u, word(words->andWord));
    }
    if (plus) u = replaced(p.plus.get(), u, word(words->plus));
    if (tilde) u = replaced(p.about.get(), u, word(words->about));
    out.clear();
    u.toUTF8String(out);
    return out;
}

}  // namespace textnorm::tn
