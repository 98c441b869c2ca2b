/*
 * Rewrites raw phonemes, from the exceptions or the fallback, into the conventions of the lexicon,
 * using the spelling to decide what the sounds alone leave open. The steps run in a fixed order:
 * symbols are unified first because the later vowel and consonant tests know only the unified
 * forms, and positions are computed anew after steps that insert or erase scalars. With an empty
 * spelling the spelling-driven steps do nothing.
 */
#include "G2PRegex.h"
#include "G2PText.h"
#include "ombrisonic/g2p/french/FrenchPhonology.h"

namespace ombrisonic::FrenchPhonology {

namespace {

std::string frenchFromScalars(const std::u32string& scalars) {
    std::string out;
    for (const char32_t c : scalars) g2ptext::appendScalar(out, c);
    return out;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// can't loop.
void replaceEveryText(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool isLiquidOrGlide(char32_t c) { return c == U'ʁ' || c == U'l' || c == U'j'; }

}  // namespace

std::vector<std::string> regexCaptures(std::string_view text, const char* pattern) {
    return g2pregex::captures(text, pattern);
}

std::string adaptPhonemes(std::string_view phonemes, std::string_view spelling) {
    // 1. Symbols the lexicon conventions do not use.
    std::string out(phonemes);
    // ASCII g becomes the IPA letter, the only one of the two that isConsonant and the patterns
    // below accept.
    replaceEveryText(out, "g", "ɡ");
    replaceEveryText(out, "ɥ", "y");
    replaceEveryText(out, "ʼ", "");
    replaceEveryText(out, "‿", "");

    // 2. A b spelled before t, s or c is kept voiced.
    if (g2pregex::contains(spelling, "b[tsc]")) out = g2pregex::replaceFirst(out, "p(?=[tsk])", "b");

    // 3. A schwa after a word-initial consonant spelled "Ce".
    {
        const auto s = g2ptext::graphemes(spelling);
        std::u32string x = g2ptext::scalars(out);
        const auto in = [](const std::string& c, std::initializer_list<const char*> set) {
            for (const char* item : set) {
                if (c == item) return true;
            }
            return false;
        };
        // "petit" given as "pti" becomes "pəti". A doubled consonant after the e, or a second
        // sound that is ʁ, l or j, prevents the insertion.
        if (x.size() >= 2 && s.size() >= 3 && s[1] == "e" && !in(s[0], {"a", "e", "i", "o", "u", "y"}) &&
            !in(s[2], {"a", "e", "i", "o", "u", "y", "s", "x"}) && (s.size() == 3 || s[2] != s[3]) &&
            isConsonant(x[0]) && isConsonant(x[1]) && !isLiquidOrGlide(x[1])) {
            x.insert(x.begin() + 1, U'ə');
            out = frenchFromScalars(x);
        }
    }

    // 4. e before a doubled consonant is open.
    for (const auto& capture : regexCaptures(spelling, "e(ll|ss|tt|nn|mm|rr)")) {
        // "terre" given as "teʁ" becomes "tɛʁ": the letters rr are looked for as ʁ, other pairs as
        // their single letter.
        const std::string c = capture == "rr" ? "ʁ" : capture.substr(0, 1);
        const auto at = out.find("e" + c);
        if (at != std::string::npos) out.replace(at, 1 + c.size(), "ɛ" + c);
    }

    // 5-6. Vowel qualities from the stress position.
    std::u32string x = g2ptext::scalars(out);
    // Is -1 when there is no vowel, so no scalar then counts as standing before the stress.
    const int s = stressIndex(x);
    const bool oBeforeDouble = g2pregex::contains(spelling, "o(mm|nn|pp|ll|tt|rr|ff|cc)");
    const bool spelledWithOe = std::string_view(spelling).find("œ") != std::string_view::npos;
    const auto n = static_cast<int>(x.size());
    for (int i = 0; i < n; ++i) {
        const bool hasNext = i + 1 < n;
        const char32_t next = hasNext ? x[static_cast<std::size_t>(i + 1)] : U'\0';
        char32_t& c = x[static_cast<std::size_t>(i)];
        if (c == U'œ') {
            // A following combining tilde makes this a nasal vowel, which keeps its quality.
            if (hasNext && next == U'\u0303') continue;
            if (hasNext) {
                if (i < s || ((next == U'v' || next == U'p' || next == U't' || next == U'b') && !spelledWithOe)) c = U'ø';
            } else if (i < s) {
                c = U'ø';
            }
        } else if (c == U'ɔ' && i < s && next != U'\u0303') {
            // Two consonants close the syllable unless the second is ʁ, l or j. In "mɔmɑ̃" the ɔ
            // is open and becomes o; in "pɔʁtabl" it stays.
            const bool closed = i + 2 < n && isConsonant(x[static_cast<std::size_t>(i + 1)]) &&
                                isConsonant(x[static_cast<std::size_t>(i + 2)]) &&
                                !isLiquidOrGlide(x[static_cast<std::size_t>(i + 2)]);
            if (!closed && !oBeforeDouble) c = U'o';
        }
    }

    // 7. A schwa between vowel-consonant and consonant-vowel drops.
    if (x.size() > 4) {
        for (std::size_t i = 2; i + 2 < x.size(); ++i) {
            // "samədi" becomes "samdi". After a nasal vowel the schwa stays, because the tilde,
            // not a vowel, sits at i - 2.
            if (x[i] == U'ə' && isConsonant(x[i - 1]) && isVowel(x[i - 2]) && isConsonant(x[i + 1]) && isVowel(x[i + 2])) {
                x.erase(x.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    out = frenchFromScalars(x);

    // 8-9. Palatal nasal and the glide after an obstruent-liquid cluster.
    out = g2pregex::replaceAll(out, "ɲ(?!$)", "nj");
    out = g2pregex::replaceAll(out, "(?<=[aeɛ])ɲ$", "nj");
    // "pyblije" becomes "pyblie".
    out = g2pregex::replaceAll(out, "(?<=[bdfɡkpstv][lʁ])ij(?=[aeiouyøœɛɔɑə])", "i");

    // 10. A stressed o or y spelled ô or û is long.
    if (g2pregex::contains(spelling, "[ôû][^aeiouyéèêàâîôû]*e?s?$")) {
        std::u32string y = g2ptext::scalars(out);
        // The index is taken again because the steps above may have changed the length. "kot"
        // spelled "côte" becomes "koːt"; a stressed u, as in "août", is left alone.
        const int stressed = stressIndex(y);
        if (stressed >= 0 && (y[static_cast<std::size_t>(stressed)] == U'o' || y[static_cast<std::size_t>(stressed)] == U'y')) {
            y.insert(y.begin() + stressed + 1, U'ː');
            out = frenchFromScalars(y);
        }
    }
    return out;
}

}  // namespace ombrisonic::FrenchPhonology
