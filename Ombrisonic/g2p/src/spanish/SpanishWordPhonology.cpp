/*
 * Turns one Spanish word into a phoneme string by spelling rules alone, with no word list.
 * phonemizeWord drives the path: normalizeLetters reduces the word to a fixed alphabet,
 * letterSegments maps letters to segments, syllabify groups those into syllables, stressedSyllable
 * picks one, and renderNucleus writes each vowel group. Syllables hold indices into the segment
 * vector, so that vector must keep its order and length once syllabify has run. applyAllophones is
 * a separate pass over a finished phoneme string and takes the phoneme spoken before it as input.
 */
#include "G2PText.h"
#include "ombrisonic/g2p/spanish/SpanishG2P.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace ombrisonic::SpanishG2P {

namespace {

// Lower case only, so a capital letter does not count as Spanish and callers must lowercase first.
constexpr std::u32string_view spanishLetters = U"abcdefghijklmnopqrstuvwxyzáéíóúüñ";
constexpr std::u32string_view spanishVowelLetters = U"aeiouáéíóúü";
// These letters decide the sound of a preceding c or g.
constexpr std::u32string_view spanishFrontVowelLetters = U"eiéí";

bool isSpanishLetter(char32_t c) { return spanishLetters.find(c) != std::u32string_view::npos; }
bool isSpanishVowelLetter(char32_t c) { return spanishVowelLetters.find(c) != std::u32string_view::npos; }
bool isSpanishFrontVowelLetter(char32_t c) { return spanishFrontVowelLetters.find(c) != std::u32string_view::npos; }

// Takes two phones joined together and tells whether both may open a syllable. The keys are
// phones, so the r clusters are listed with the tap ɾ.
bool isSpanishOnsetCluster(const std::string& phones) {
    static const std::unordered_set<std::string> clusters = {"pɾ", "bɾ", "tɾ", "dɾ", "kɾ", "ɡɾ", "fɾ",
                                                             "pl", "bl", "kl", "ɡl", "fl", "tl"};
    return clusters.count(phones) != 0;
}

// The key is a vowel phone followed by a glide phone, still spelled i or u. Returns nullptr for a
// pair without a symbol of its own, and renderNucleus then writes the parts one by one.
const char* spanishDiphthong(const std::string& key) {
    static const std::array<std::pair<const char*, const char*>, 7> diphthongs = {{
        {"ai", "I"}, {"au", "W"}, {"ei", "A"}, {"oi", "oɪ"}, {"eu", "eʊ"}, {"ui", "uj"}, {"ou", "oʊ"},
    }};
    for (const auto& [k, symbol] : diphthongs) {
        if (key == k) return symbol;
    }
    return nullptr;
}

bool isSpanishNasalPhone(char32_t c) { return c == U'm' || c == U'n' || c == U'ɲ' || c == U'ŋ'; }

bool isSpanishVowelPhone(char32_t c) {
    // The capitals are here because renderNucleus writes ai, ei and au as the single symbols I, A
    // and W, and a consonant before them must still see a vowel.
    constexpr std::u32string_view vowels = U"aeiouɛIAWOɪʊ";
    return vowels.find(c) != std::u32string_view::npos;
}

bool isSpanishStressMark(char32_t c) { return c == U'\u02C8' || c == U'\u02CC'; }

Segment spanishConsonant(std::string phone) { return {std::move(phone), SegmentKind::consonant, false}; }

}  // namespace

// Keeps Spanish letters with their own accents and reduces other accented letters to their base,
// so à becomes a. Characters that do not reduce to Spanish letters, such as digits and
// punctuation, are dropped. Expects composed input: a decomposed ñ has two scalars, misses the
// first test and would come out as n.
std::u32string normalizeLetters(std::string_view word) {
    std::u32string letters;
    for (const auto& character : g2ptext::graphemes(word)) {
        const std::u32string scalars = g2ptext::scalars(character);
        if (scalars.size() == 1 && isSpanishLetter(scalars[0])) {
            letters.push_back(scalars[0]);
            continue;
        }
        std::u32string stripped;
        for (const char32_t c : g2ptext::scalars(g2ptext::nfd(character))) {
            if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DIACRITIC)) stripped.push_back(c);
        }
        if (!stripped.empty() && std::all_of(stripped.begin(), stripped.end(), isSpanishLetter)) letters += stripped;
    }
    return letters;
}

// Maps spelling to phones from left to right, looking at the next letters and the last segment.
// Plain i, u and ü start as glides; syllabify later decides which of them carry a syllable.
std::vector<Segment> letterSegments(const std::u32string& letters) {
    std::vector<Segment> segments;
    const std::size_t n = letters.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t letter = letters[i];
        // The zero used past the end equals no letter, so the lookahead tests below fail there
        // without a separate bounds check.
        const char32_t next = i + 1 < n ? letters[i + 1] : U'\0';
        const bool last = i + 1 == n;
        switch (letter) {
            case U'a': case U'e': case U'o':
                segments.push_back({std::string(1, static_cast<char>(letter)), SegmentKind::vowel, false});
                break;
            case U'á': segments.push_back({"a", SegmentKind::vowel, true}); break;
            case U'é': segments.push_back({"e", SegmentKind::vowel, true}); break;
            case U'ó': segments.push_back({"o", SegmentKind::vowel, true}); break;
            case U'i': segments.push_back({"i", SegmentKind::glide, false}); break;
            case U'u': case U'ü': segments.push_back({"u", SegmentKind::glide, false}); break;
            case U'í': segments.push_back({"i", SegmentKind::vowel, true}); break;
            case U'ú': segments.push_back({"u", SegmentKind::vowel, true}); break;
            // Three cases: after a final u the u carries the syllable and y closes it (muy gives
            // m, u, j); before a vowel y is a consonant (yo); elsewhere it acts as i (rey).
            case U'y':
                if (last && !segments.empty() && segments.back().phone == "u") {
                    segments.back().kind = SegmentKind::vowel;
                    segments.push_back(spanishConsonant("j"));
                } else if (!last && isSpanishVowelLetter(next)) {
                    segments.push_back(spanishConsonant("ʝ"));
                } else {
                    segments.push_back({"i", SegmentKind::glide, false});
                }
                break;
            case U'c':
                if (next == U'h') {
                    segments.push_back(spanishConsonant("ʧ"));
                    // Steps over the h, which would otherwise add an empty consonant of its own.
                    ++i;
                } else if (isSpanishFrontVowelLetter(next)) {
                    segments.push_back(spanishConsonant("θ"));
                } else {
                    segments.push_back(spanishConsonant("k"));
                }
                break;
            case U'q':
                segments.push_back(spanishConsonant("k"));
                // The u after q is silent, so que gives k and e.
                if (next == U'u') ++i;
                break;
            case U'g':
                // Order matters here. Gente gives x, and guerra gives ɡ with its u skipped. In
                // agua the u stays as a glide because a is not a front vowel, and in pingüino it
                // stays because ü is not u.
                if (isSpanishFrontVowelLetter(next)) {
                    segments.push_back(spanishConsonant("x"));
                } else if (next == U'u' && i + 2 < n && isSpanishFrontVowelLetter(letters[i + 2])) {
                    segments.push_back(spanishConsonant("ɡ"));
                    ++i;
                } else if (last && !segments.empty() && segments.back().phone == "n") {
                    // A final ng becomes one sound by changing the n already stored, so no segment
                    // is added for the g.
                    segments.back().phone = "ŋ";
                } else {
                    segments.push_back(spanishConsonant("ɡ"));
                }
                break;
            case U'j': segments.push_back(spanishConsonant("x")); break;
            // In prohibir the empty consonant leaves the i standing between two consonants, so
            // syllabify makes it a vowel instead of joining it to the o.
            case U'h':
                // Silent, but it still keeps the vowels around it apart.
                if (i != 0 && !last) segments.push_back(spanishConsonant(""));
                break;
            case U'l':
                if (next == U'l') {
                    segments.push_back(spanishConsonant("ʎ"));
                    ++i;
                } else {
                    segments.push_back(spanishConsonant("l"));
                }
                break;
            // The trill r is used for rr, at the start of a word and after n, l or s, as in
            // enredo. Elsewhere, as in pero, it is the tap ɾ.
            case U'r':
                if (next == U'r') {
                    segments.push_back(spanishConsonant("r"));
                    ++i;
                } else if (i == 0 || (!segments.empty() && (segments.back().phone == "n" || segments.back().phone == "l" ||
                                                             segments.back().phone == "s"))) {
                    segments.push_back(spanishConsonant("r"));
                } else {
                    segments.push_back(spanishConsonant("ɾ"));
                }
                break;
            case U'ñ': segments.push_back(spanishConsonant("ɲ")); break;
            case U'v': segments.push_back(spanishConsonant("b")); break;
            case U'z': segments.push_back(spanishConsonant("θ")); break;
            // Two segments, so that a syllable break can fall between them: taxi divides as
            // tak-si.
            case U'x':
                segments.push_back(spanishConsonant("k"));
                segments.push_back(spanishConsonant("s"));
                break;
            // The remaining letters, such as b, m and t, are their own phone.
            default: {
                std::string phone;
                g2ptext::appendScalar(phone, letter);
                segments.push_back(spanishConsonant(std::move(phone)));
            }
        }
    }
    return segments;
}

// Settles which glides are really vowels, changing their kind in the caller's segments, then
// builds the syllables. Returns nullopt when nothing can carry a syllable, as with an empty word
// or pst. The promotions must come first, since they fix the number of nuclei.
std::optional<std::vector<Syllable>> syllabify(std::vector<Segment>& segments) {
    const std::size_t n = segments.size();
    const auto is = [&](std::size_t k, SegmentKind kind) { return segments[k].kind == kind; };
    // A glide that opens the word before a consonant, as in isla, or that is the whole word, as in
    // y, has no vowel to lean on.
    if (n > 0 && is(0, SegmentKind::glide) && (n == 1 || is(1, SegmentKind::consonant))) {
        segments[0].kind = SegmentKind::vowel;
    }
    // The same holds between consonants, as in pino, and at the end after a consonant, as in casi.
    for (std::size_t k = 1; k < n; ++k) {
        if (is(k, SegmentKind::glide) && is(k - 1, SegmentKind::consonant) &&
            (k == n - 1 || is(k + 1, SegmentKind::consonant))) {
            segments[k].kind = SegmentKind::vowel;
        }
    }
    if (n > 1) {
        for (std::size_t k = 1; k + 1 < n; ++k) {
            const std::string& before = segments[k - 1].phone;
            // In cliente the i follows a consonant plus l and becomes a vowel: cli-en-te. In Mario
            // the tap follows a vowel, so the i stays a glide. The k == 1 test must precede the
            // look at k - 2, which would wrap below zero.
            if (is(k, SegmentKind::glide) && is(k + 1, SegmentKind::vowel) &&
                (before == "l" || before == "r" || before == "ɾ") &&
                (k == 1 || is(k - 2, SegmentKind::consonant) || before == "r")) {
                segments[k].kind = SegmentKind::vowel;
            }
        }
        // Of two glides in a row the second becomes the vowel: ciudad gets ju and cuidar gets wi.
        // Going left to right, a third glide would then follow a vowel and stay a glide.
        for (std::size_t k = 1; k < n; ++k) {
            if (is(k, SegmentKind::glide) && is(k - 1, SegmentKind::glide)) segments[k].kind = SegmentKind::vowel;
        }
    }

    // Each nucleus lists segment indices: one vowel plus the glides attached to it.
    std::vector<std::vector<std::size_t>> nuclei;
    std::vector<std::size_t> current;
    bool currentHasVowel = false;
    const auto close = [&] {
        if (!current.empty()) nuclei.push_back(std::move(current));
        // Clearing puts the moved-from vector into a known empty state before it is filled again.
        current.clear();
        currentHasVowel = false;
    };
    for (std::size_t k = 0; k < n; ++k) {
        if (is(k, SegmentKind::consonant)) {
            close();
            continue;
        }
        if (is(k, SegmentKind::vowel)) {
            // A second vowel starts a new syllable, so día gives dí-a. A glide between two vowels
            // has already joined the first one.
            if (currentHasVowel) close();
            currentHasVowel = true;
        }
        current.push_back(k);
    }
    close();
    if (nuclei.empty()) return std::nullopt;

    std::vector<Syllable> syllables(nuclei.size());
    for (std::size_t s = 0; s < nuclei.size(); ++s) syllables[s].nucleus = nuclei[s];
    // Consonants at the edges of the word have only one syllable to go to, however many there are.
    for (std::size_t k = 0; k < nuclei.front().front(); ++k) syllables.front().onset.push_back(k);
    for (std::size_t k = nuclei.back().back() + 1; k < n; ++k) syllables.back().coda.push_back(k);
    for (std::size_t s = 0; s + 1 < nuclei.size(); ++s) {
        std::vector<std::size_t> between;
        for (std::size_t k = nuclei[s].back() + 1; k < nuclei[s + 1].front(); ++k) between.push_back(k);
        // A single consonant between nuclei opens the next syllable. Of two or more, the last two
        // go over if they form a cluster, otherwise only the last: abrir gives a-brir, carta gives
        // car-ta and construir gives cons-truir.
        std::size_t toOnset = between.size();
        if (between.size() >= 2) {
            const std::size_t a = between[between.size() - 2];
            const std::size_t b = between.back();
            toOnset = isSpanishOnsetCluster(segments[a].phone + segments[b].phone) ? 2 : 1;
        }
        const std::size_t split = between.size() - toOnset;
        syllables[s].coda.assign(between.begin(), between.begin() + static_cast<std::ptrdiff_t>(split));
        syllables[s + 1].onset.assign(between.begin() + static_cast<std::ptrdiff_t>(split), between.end());
    }
    return syllables;
}

// A written accent wins. Otherwise the final letter decides: casa is stressed on the last syllable
// but one, papel on the last. Needs at least one syllable, because the subtractions at the end
// would wrap on an empty list.
std::size_t stressedSyllable(std::string_view word, const std::vector<Segment>& segments,
                             const std::vector<Syllable>& syllables) {
    for (std::size_t s = 0; s < syllables.size(); ++s) {
        for (const std::size_t k : syllables[s].nucleus) {
            if (segments[k].accented) return s;
        }
    }
    if (syllables.size() == 1) return 0;
    const auto characters = g2ptext::graphemes(g2ptext::lowercased(word));
    // Compared with the spelling and not the phones, so estoy, which ends in the letter y, is
    // stressed on its last syllable although its y sounds as i.
    static const std::unordered_set<std::string> penultimateEndings = {"a", "e", "i", "o", "u", "n", "s"};
    if (!characters.empty() && penultimateEndings.count(characters.back()) != 0) return syllables.size() - 2;
    return syllables.size() - 1;
}

// Splits a nucleus into the glides before the vowel and the part from the vowel on, so that the
// caller can put the stress mark between them. Bueno gives w and e. Buey gives w and A, because
// its final ei has a symbol of its own. The nucleus must not be empty.
std::pair<std::string, std::string> renderNucleus(const std::vector<std::size_t>& nucleus,
                                                  const std::vector<Segment>& segments) {
    std::vector<std::string> written;
    for (const std::size_t k : nucleus) {
        const Segment& segment = segments[k];
        if (segment.kind == SegmentKind::glide) {
            written.push_back(segment.phone == "i" ? "j" : "w");
        } else {
            written.push_back(segment.phone);
        }
    }
    const auto join = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i) out += written[i];
        return out;
    };
    const std::size_t m = nucleus.size();
    if (m >= 2 && segments[nucleus[m - 1]].kind == SegmentKind::glide &&
        segments[nucleus[m - 2]].kind == SegmentKind::vowel) {
        if (const char* symbol = spanishDiphthong(segments[nucleus[m - 2]].phone + segments[nucleus[m - 1]].phone)) {
            return {join(0, m - 2), symbol};
        }
    }
    std::size_t start = m - 1;
    for (std::size_t i = 0; i < m; ++i) {
        if (segments[nucleus[i]].kind == SegmentKind::vowel) {
            start = i;
            break;
        }
    }
    return {join(0, start), join(start, m)};
}

// Returns the phones of one word with marks according to the stress mode. Only primary mode adds
// secondary marks on earlier syllables, opens e before n and splits off mente.
std::string phonemizeWord(std::string_view word, Stress stress) {
    const std::string w = g2ptext::lowercased(g2ptext::nfc(word));
    if (stress == Stress::primary) {
        const auto characters = g2ptext::graphemes(w);
        // The stem keeps its own stress: lentamente gives lˈɛnta plus mˈente. At least two
        // characters must remain before the ending, so mente itself is not split, and each
        // recursion works on a shorter word.
        if (characters.size() >= 7 && w.size() >= 5 && w.compare(w.size() - 5, 5, "mente") == 0) {
            std::string stem;
            for (std::size_t i = 0; i + 5 < characters.size(); ++i) stem += characters[i];
            return phonemizeWord(stem, Stress::primary) + "mˈente";
        }
    }
    std::vector<Segment> segments = letterSegments(normalizeLetters(w));
    const auto syllables = syllabify(segments);
    if (!syllables) {
        // Without a nucleus there is nowhere to put a mark, so the bare phones are returned: pst
        // stays pst.
        std::string out;
        for (const auto& segment : segments) out += segment.phone;
        return out;
    }
    const std::size_t stressed = stressedSyllable(w, segments, *syllables);
    std::string out;
    for (std::size_t i = 0; i < syllables->size(); ++i) {
        const Syllable& syllable = (*syllables)[i];
        for (const std::size_t k : syllable.onset) out += segments[k].phone;
        auto [prefix, vowel] = renderNucleus(syllable.nucleus, segments);
        out += prefix;
        if (i == stressed) {
            if (stress == Stress::primary) {
                out += "ˈ";
                // The stressed e opens to ɛ only when n closes the syllable and another consonant
                // segment follows. Viento gives bjˈɛnto, while bien keeps its e.
                const bool followedByOnset = i + 1 < syllables->size() && !(*syllables)[i + 1].onset.empty();
                if (vowel == "e" && !syllable.coda.empty() && segments[syllable.coda.front()].phone == "n" &&
                    (syllable.coda.size() > 1 || followedByOnset)) {
                    vowel = "ɛ";
                }
            } else if (stress == Stress::secondary) {
                out += "ˌ";
            }
        } else if (stress == Stress::primary && i + 1 < stressed && i % 2 == 0) {
            out += "ˌ";
        }
        out += vowel;
        for (const std::size_t k : syllable.coda) out += segments[k].phone;
    }
    return out;
}

// Adjusts consonants to their neighbours. The previous argument is the phoneme before this text,
// and leaving it empty means nothing was spoken before. With onlyFirst set, the first phoneme that
// is not a stress mark goes through the rules and the rest is copied.
std::string applyAllophones(std::string_view phonemes, std::optional<char32_t> previous, bool onlyFirst) {
    const std::u32string scalars = g2ptext::scalars(phonemes);
    std::string out;
    out.reserve(phonemes.size() + 4);
    bool ruled = false;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        if (isSpanishStressMark(c) || (onlyFirst && ruled)) {
            g2ptext::appendScalar(out, c);
            continue;
        }
        ruled = true;
        // Stress marks are skipped in the search, since the mark between a consonant and its vowel
        // must not hide the vowel.
        std::optional<char32_t> next;
        for (std::size_t j = i + 1; j < scalars.size(); ++j) {
            if (!isSpanishStressMark(scalars[j])) {
                next = scalars[j];
                break;
            }
        }
        // After silence or a nasal, b, d and ɡ keep their hard form.
        const bool blocked = !previous || isSpanishNasalPhone(*previous);
        const bool softens = next && !blocked &&
                             (isSpanishVowelPhone(*next) || *next == U'ɾ' || *next == U'l' || *next == U'w' ||
                              *next == U'j' || *next == U'r');
        std::u32string written(1, c);
        // b softens in more places than d and ɡ: an empty next also differs from t, so a final b
        // softens while a final d stays. Thus nube gives nuβe and lado gives laðo.
        if (c == U'b' && !blocked && next != U't') {
            written = U"β";
        } else if (c == U'd' && softens) {
            written = U"ð";
        } else if (c == U'ɡ' && softens) {
            written = U"ɣ";
        } else if (c == U'n' && next && (*next == U'b' || *next == U'p' || *next == U'f')) {
            written = U"m";
        } else if (c == U'n' && next && (*next == U'ɡ' || *next == U'x')) {
            written = U"ŋ";
        } else if (c == U'p' && next == U't') {
            written = U"pː";
        }
        for (const char32_t w : written) g2ptext::appendScalar(out, w);
        // The next phoneme is judged by what was written here, not by what was read.
        previous = written.back();
    }
    return out;
}

}  // namespace ombrisonic::SpanishG2P
