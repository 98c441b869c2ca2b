#include "SignSteps.h"

#include "FrontendText.h"

namespace ombrisonic::detail::signs {
namespace {

// `pattern` with each "{L}" the letters of `letters`, inside a bracket class.
std::unique_ptr<icu::RegexPattern> compiled(std::u16string_view pattern, Letters letters) {
    const std::u16string_view with = letters == Letters::ascii ? std::u16string_view(u"A-Za-z") : std::u16string_view(u"\\p{L}");
    std::u16string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 3) == u"{L}") {
            out += with;
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return compilePattern(out.c_str());
}

Patterns compiledPatterns(Letters l) {
    Patterns p;
    p.hostPort = compiled(uR"((?<![0-9.])([0-9]{1,3}(?:\.[0-9]{1,3}){3}):([0-9]{1,5})(?![0-9]))", l);
    p.version = compiled(uR"((?<![A-Za-z0-9.,])[Vv]([0-9]+(?:\.[0-9]+){1,3})(?![0-9]|\.[0-9]))", l);
    p.fraction = compiled(uR"((?<![0-9.,])(?:([0-9]+)\s?)?([\u00BC-\u00BE\u2150-\u215E])(?![0-9]))", l);
    p.slashFraction = compiled(uR"((?<![0-9./])([1-9][0-9]?)/([2-9]|10)(?![0-9]|/[0-9]))", l);
    p.hashtag = compiled(uR"((?<![{L}0-9&#])#([{L}][{L}0-9_]*))", l);
    p.numberSign = compiled(uR"((?<![{L}0-9&#])#([0-9]+)(?![{L}0-9]))", l);
    p.mention = compiled(uR"((?<![{L}0-9_.@])@([{L}][{L}0-9_]*)(?![{L}0-9_@]|\.[{L}0-9]))", l);
    p.plus = compiled(uR"((?<=[0-9{L}])\+(?=[0-9{L}])|(?<=[0-9{L}])\s+\+\s+(?=[0-9{L}]))", l);
    p.equals = compiled(uR"((?<=[0-9{L}])=(?=[0-9{L}])|(?<=[0-9{L}])\s+=\s+(?=[0-9{L}]))", l);
    // Also glued between short runs of letters that open a word ("R&D",
    // "AT&T"); "?a=x&b=y" in a query stays for the address readers.
    p.ampersand = compiled(
        uR"((?<=[0-9])\s*&\s*|(?<=\s)&(?=\s)|(?<=(?<![A-Za-z0-9_=&?/.@])[A-Za-z]{1,4})&(?=[A-Za-z]{1,4}(?![A-Za-z0-9_=&])))", l);
    return p;
}

}  // namespace

const Patterns& patterns(Letters letters) {
    static const Patterns ascii = compiledPatterns(Letters::ascii);
    static const Patterns any = compiledPatterns(Letters::any);
    return letters == Letters::ascii ? ascii : any;
}

std::string tagWords(std::string_view tag) {
    std::string out;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const char c = tag[i];
        if (c == '_') {
            out += ' ';
            continue;
        }
        const bool upper = c >= 'A' && c <= 'Z';
        const bool afterLower = i > 0 && tag[i - 1] >= 'a' && tag[i - 1] <= 'z';
        const bool digitAfterLetter = c >= '0' && c <= '9' && i > 0 && !(tag[i - 1] >= '0' && tag[i - 1] <= '9');
        if ((upper && afterLower) || digitAfterLetter) out += ' ';
        out += c;
    }
    return out;
}

std::string pointed(std::string_view number, std::string_view point) {
    std::string out;
    for (const char c : number) {
        if (c == '.') out += point;
        else out += c;
    }
    return out;
}

std::string spelledAddress(std::string_view address, std::string_view colon, std::string_view gap) {
    std::string out;
    for (const char c : address) {
        if (!out.empty()) out += gap;
        if (c == ':') out += colon;
        else out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return out;
}

}  // namespace ombrisonic::detail::signs
