/*
 * Reads French text as phonemes with stress and liaison. phonemizeText normalizes the text, cuts
 * it into tokens and turns them into items: a fixed phrase, a spelled acronym, a mark, or a word
 * whose elided head is split off and whose sounds come from the caller's lookup. A second loop
 * lets the end of a word react to the start of the next, which is why liaison waits until the
 * items are complete; joinPieces then sets the spaces. The tables are built on first use and stay
 * constant, so calls share no changing state.
 */
#include "ombrisonic/g2p/french/FrenchPhonology.h"

#include "G2PRegex.h"
#include "G2PText.h"
#include "ombrisonic/g2p/StressMarks.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

namespace ombrisonic::FrenchPhonology {

namespace {

using FrenchWordSet = std::unordered_set<std::string_view>;
using FrenchWordMap = std::unordered_map<std::string_view, std::string_view>;

// Words read without stress in running text. Before punctuation or at the end of the text they get
// primary stress after all, as do the secondary-stress words below.
const FrenchWordSet& frenchFunctionWords() {
    static const FrenchWordSet words = {
        "de", "les", "la", "et", "le", "des", "à", "un", "est", "du", "en", "une", "que", "qui", "a", "il",
        "pour", "dans", "plus", "sur", "au", "ce", "ou", "se", "qu", "leur", "aux", "par", "comme", "mais",
        "autres", "vous", "ne", "tout", "y", "ils", "on", "leurs", "peu", "tous", "son", "elle", "cette", "car",
        "ces", "sa", "autre", "elles", "toute", "ses", "chaque", "sans", "sous", "nous", "entre", "très", "nos",
        "dont", "où", "vos", "tel", "quand", "lors", "vers", "eu", "toutes", "tels", "près", "non", "celles",
        "furent", "me", "ceux", "notre", "quel", "cet", "telle", "quelle", "je", "ni", "mes", "chez", "ça",
        "quant", "dès", "votre", "faut", "sommes", "l", "d", "j", "m", "n", "s", "t", "c", "jusqu", "lorsqu",
        "puisqu", "te", "tu", "mon", "ma", "ton", "ta", "pas", "contre"};
    return words;
}

const FrenchWordSet& frenchSecondaryStressWords() {
    static const FrenchWordSet words = {
        "avec", "aussi", "plusieurs", "cela", "ainsi", "beaucoup", "après", "plupart", "quelques", "encore", "soit",
        "assez", "parmi", "toujours", "afin", "presque", "alors", "avant", "mieux", "durant", "tandis", "rien",
        "depuis", "comment", "quelque", "néanmoins", "jamais", "loin", "autour", "toutefois", "lorsque", "puisque",
        "lui"};
    return words;
}

const FrenchWordSet& frenchPunctuation() {
    static const FrenchWordSet marks = {",", ".", "!", "?", ";", ":", "—", "…", "(", ")", "«", "»", "\"", "“", "”"};
    return marks;
}

// Sounds of elided heads, keyed without the apostrophe: "qu'il" splits into "k" and the word "il".
// They pass through adaptPhonemes before use, so the "ɥ" of "puisqu" comes out as "y".
const FrenchWordMap& frenchElisions() {
    static const FrenchWordMap elisions = {
        {"jusqu", "ʒysk"}, {"lorsqu", "lɔʁsk"}, {"puisqu", "pɥisk"}, {"quoiqu", "kwak"}, {"qu", "k"},
        {"l", "l"}, {"d", "d"}, {"j", "ʒ"}, {"m", "m"}, {"n", "n"}, {"s", "s"}, {"t", "t"}, {"c", "s"}};
    return elisions;
}

// Reduced sounds used after a hyphen instead of a lookup, so "est-ce" ends in a bare "s".
const FrenchWordMap& frenchHyphenEnclitics() {
    static const FrenchWordMap enclitics = {{"je", "ʒ"}, {"ce", "s"}};
    return enclitics;
}

const FrenchWordSet& frenchHyphenPronouns() {
    static const FrenchWordSet words = {"il", "ils", "on", "vous", "nous", "tu", "le", "la", "les", "en", "y", "lui", "leur"};
    return words;
}

struct FrenchPhrase {
    std::vector<std::string_view> words;
    std::string_view phonemes;
};

// The phonemes are final: they carry their own stress and skip lookup and adaptation. Words must
// be lowercase and cut as tokenize cuts them, so "est-ce" is one entry. The first phrase that fits
// wins; a longer phrase that opens like a shorter one has to stand before it.
const std::vector<FrenchPhrase>& frenchPhrases() {
    static const std::vector<FrenchPhrase> phrases = {
        {{"tout", "le", "monde"}, "tulmˈɔ̃d"},
        {{"parce", "que"}, "paʁskˌə"},
        {{"est-ce", "que"}, "ɛs kə"},
        {{"c'est-à-dire"}, "sɛtadˈiʁ"},
        {{"etc"}, "ɛtseteʁˈa"},
    };
    return phrases;
}

const FrenchWordMap& frenchLetterNames() {
    static const FrenchWordMap names = {
        {"a", "a"}, {"b", "be"}, {"c", "se"}, {"d", "de"}, {"e", "ə"}, {"f", "ɛf"}, {"g", "ʒe"},
        {"h", "aʃ"}, {"i", "i"}, {"j", "ʒi"}, {"k", "ka"}, {"l", "ɛl"}, {"m", "ɛm"}, {"n", "ɛn"},
        {"o", "o"}, {"p", "pe"}, {"q", "ky"}, {"r", "ɛʁ"}, {"s", "ɛs"}, {"t", "te"}, {"u", "y"},
        {"v", "ve"}, {"w", "dubləve"}, {"x", "iks"}, {"y", "iɡʁɛk"}, {"z", "zɛd"}};
    return names;
}

const FrenchWordSet& frenchTLiaisonWords() {
    static const FrenchWordSet words = {"tout", "sont", "ont", "fait", "peut", "doit", "vont", "font",
                                        "dont", "quand", "grand", "petit", "avant", "pendant", "devant", "était",
                                        "est", "soit", "furent", "sept", "huit", "vingt", "fort", "trop"};
    return words;
}

const FrenchWordSet& frenchNLiaisonWords() {
    static const FrenchWordSet words = {"en", "on", "un", "bien", "son", "mon", "ton", "aucun", "rien", "bon",
                                        "certain", "plein", "lun"};
    return words;
}

// A listed word gets its "z" even where its ending would otherwise withhold it, as with "plus" and
// "puis".
const FrenchWordSet& frenchZLiaisonWords() {
    static const FrenchWordSet words = {"plus", "nous", "vous", "sous", "dans", "pas", "mais", "très", "jamais", "trois",
                                        "moins", "puis", "depuis", "alors", "toujours", "après", "dès", "chez", "assez"};
    return words;
}

bool frenchEndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Works on whole graphemes, so a nasal vowel goes together with its combining tilde.
std::string frenchWithoutLastCharacter(std::string_view text) {
    auto characters = g2ptext::graphemes(text);
    if (!characters.empty()) characters.pop_back();
    std::string out;
    for (const auto& c : characters) out += c;
    return out;
}

// Liaison into the next word: it begins with a vowel or a glide.
bool frenchStartsWithLiaisonSound(std::string_view phonemes) {
    // Without a first scalar, as for an unknown word with empty phonemes, there is no liaison.
    const auto first = firstNonStressScalar(phonemes);
    return first && (isVowel(*first) || *first == U'w' || *first == U'j');
}

// Compares single bytes, so joiners must be ASCII; UTF-8 letters then stay intact. Empty parts, as
// between two joiners in a row, are dropped.
std::vector<std::string> frenchSplitAt(std::string_view text, std::string_view joiners) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text) {
        if (joiners.find(c) != std::string_view::npos) {
            if (!current.empty()) parts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

// One unit of output before liaison. The spelling in word decides which consonant may be added at
// its end, and hAspire forbids the item before it from linking into it.
struct FrenchItem {
    bool isWord = false;
    std::string phonemes;
    std::string word;
    bool hAspire = false;
    bool spaceBefore = false;
};

// Reads a hyphenated word part by part, with liaison between the parts. "est-il" with "ɛ" for
// "est" gives "ɛt" plus the sounds of "il". The compound as a whole is not looked up here.
std::string frenchHyphenCompound(const std::string& word, const Lookup& lookup, bool& hAspire) {
    struct Part {
        std::string text;
        std::string phonemes;
        bool hAspire = false;
    };
    std::vector<Part> parts;
    for (auto& text : frenchSplitAt(word, "-")) {
        Part part{std::move(text), {}, false};
        if (parts.empty()) {
            // An opening part that is a function word stays unstressed, as "est" in "est-il";
            // other openings carry primary stress.
            const auto mode = frenchFunctionWords().count(part.text) ? StressMode::none : StressMode::primary;
            std::tie(part.phonemes, part.hAspire) = phonemizeWord(part.text, mode, lookup);
        } else if (part.text == "t") {
            // The linking t of "a-t-il" is a sound of its own, not the letter name or a word to
            // look up.
            part.phonemes = "t";
        } else if (const auto enclitic = frenchHyphenEnclitics().find(part.text); enclitic != frenchHyphenEnclitics().end()) {
            part.phonemes = enclitic->second;
        } else if (frenchHyphenPronouns().count(part.text)) {
            std::tie(part.phonemes, part.hAspire) = phonemizeWord(part.text, StressMode::none, lookup);
        } else if (part.text == "moi" || part.text == "toi") {
            std::tie(part.phonemes, part.hAspire) = phonemizeWord(part.text, StressMode::secondary, lookup);
        } else {
            std::tie(part.phonemes, part.hAspire) = phonemizeWord(part.text, StressMode::primary, lookup);
        }
        parts.push_back(std::move(part));
    }
    // The first part is the one that meets the preceding word, so it alone decides whether liaison
    // into the compound is blocked.
    hAspire = !parts.empty() && parts.front().hAspire;
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size() && !parts[i + 1].hAspire && frenchStartsWithLiaisonSound(parts[i + 1].phonemes)) {
            out += applyLiaison(parts[i].text, parts[i].phonemes);
        } else {
            out += parts[i].phonemes;
        }
    }
    return out;
}

}  // namespace

// Nasal vowels are a vowel scalar plus a combining tilde. The first counts as a vowel; the tilde
// is neither vowel nor consonant.
bool isVowel(char32_t c) {
    constexpr std::u32string_view vowels = U"aeiouyøœɛɔɑəɜ";
    return vowels.find(c) != std::u32string_view::npos;
}

// The glides j and w count as consonants here. "ɥ" is absent, since adaptPhonemes has turned it
// into y in the words it handles.
bool isConsonant(char32_t c) {
    constexpr std::u32string_view consonants = U"bdfɡklmnpstvzʃʒʁjwɲŋ";
    return consonants.find(c) != std::u32string_view::npos;
}

// Cuts text into words and single marks. spaceBefore remembers whitespace until the next token
// takes it, so joinPieces can restore the spacing.
std::vector<Token> tokenize(std::string_view text) {
    const auto chars = g2ptext::graphemes(text);
    std::vector<Token> tokens;
    bool spaceBefore = false;
    const std::size_t n = chars.size();
    const auto letterAt = [&](std::size_t k) { return k < n && g2ptext::isLetterCharacter(chars[k]); };
    std::size_t i = 0;
    while (i < n) {
        const std::string& c = chars[i];
        if (g2ptext::isWhitespaceCharacter(c)) {
            spaceBefore = true;
            ++i;
        } else if (g2ptext::isLetterCharacter(c)) {
            std::size_t j = i;
            while (letterAt(j)) ++j;
            // An apostrophe or hyphen stays inside a word only with a letter right behind it:
            // "l'ami" and "est-ce" are one token each, while a trailing hyphen becomes a mark.
            while (j < n && (chars[j] == "'" || chars[j] == "-") && letterAt(j + 1)) {
                ++j;
                while (letterAt(j)) ++j;
            }
            // A closing apostrophe stays with the word, which lets phonemizeText recognize an
            // elided head standing alone, such as "l'".
            if (j < n && chars[j] == "'") ++j;
            std::string word;
            for (std::size_t k = i; k < j; ++k) word += chars[k];
            tokens.push_back({std::move(word), true, spaceBefore});
            spaceBefore = false;
            i = j;
        } else if (g2ptext::isNumberCharacter(c) || c == "_") {
            // Digits and underscores yield no token. A space seen before them is still pending for
            // the next token.
            ++i;
        } else {
            tokens.push_back({c, false, spaceBefore});
            spaceBefore = false;
            ++i;
        }
    }
    return tokens;
}

// Returns how many tokens the phrase covers and its phonemes. Punctuation between the words breaks
// the match, since each token must be a word.
std::optional<std::pair<std::size_t, std::string>> matchPhrase(const std::vector<Token>& tokens, std::size_t index) {
    for (const auto& phrase : frenchPhrases()) {
        const std::size_t count = phrase.words.size();
        if (index + count > tokens.size()) continue;
        bool matches = true;
        for (std::size_t k = 0; k < count && matches; ++k) {
            const Token& token = tokens[index + k];
            matches = token.isWord && g2ptext::lowercased(token.text) == phrase.words[k];
        }
        if (matches) return std::pair{count, std::string(phrase.phonemes)};
    }
    return std::nullopt;
}

// True for capitals to be read letter by letter. "SNCF" qualifies; "ONU" has vowels and is read as
// a word, as is anything longer than five characters.
bool isAcronym(std::string_view text) {
    // The second test rejects text without case, which equals its own uppercase form.
    if (text != g2ptext::uppercased(text) || text == g2ptext::lowercased(text)) return false;
    const auto characters = g2ptext::graphemes(text);
    if (characters.size() == 1) {
        // A lone capital is spelled, except A and Y, which are also words.
        return frenchLetterNames().count(g2ptext::lowercased(characters[0])) != 0 && text != "A" && text != "Y";
    }
    if (characters.size() > 5) return false;
    static const FrenchWordSet vowels = {"A", "E", "I", "O", "U", "Y", "À", "Â", "É", "È", "Ê", "Ë", "Î", "Ï", "Ô", "Û", "Ù", "Ü"};
    for (const auto& character : characters) {
        if (vowels.count(character)) return false;
    }
    return true;
}

// Expects lowercase letters, as the names are keyed. "tgv" gives "tˌeʒˌevˈe": secondary stress on
// the letters before the last, primary on the last. Characters without a name are skipped.
std::string spellLetters(std::string_view word) {
    std::vector<std::string_view> names;
    for (const auto& character : g2ptext::graphemes(word)) {
        if (const auto found = frenchLetterNames().find(character); found != frenchLetterNames().end()) {
            names.push_back(found->second);
        }
    }
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += applyStress(names[i], i + 1 < names.size() ? StressMode::secondary : StressMode::primary);
    }
    return out;
}

// Returns the phonemes and whether the word blocks liaison into it. Lexicon entries are used as
// they are apart from stress, while raw phonemes are adapted to the spelling first.
std::pair<std::string, bool> phonemizeWord(const std::string& word, StressMode mode, const Lookup& lookup) {
    if (const auto result = lookup(word)) {
        if (result->kind == LookupResult::Kind::lexiconEntry) {
            // The lexicon's own primary stress is kept, as it may sit elsewhere than stressIndex
            // would put it. In the other cases old marks are removed first, so none is doubled.
            if (mode == StressMode::primary && result->phonemes.find("ˈ") != std::string::npos) {
                return {result->phonemes, result->hAspire};
            }
            return {applyStress(stripStressMarks(result->phonemes), mode), result->hAspire};
        }
        // Must be read before adaptPhonemes, which deletes the leading "ʼ".
        const bool hAspire = result->phonemes.rfind("ʼ", 0) == 0;
        return {applyStress(adaptPhonemes(result->phonemes, word), mode), hAspire};
    }
    // An unknown word without a joiner gives empty phonemes, which joinPieces later leaves out.
    if (word.find_first_of("-'") == std::string::npos) return {"", false};
    // Parts hold no joiner, so this recursion is one level deep.
    std::string joined;
    // Parts are read unstressed so that the joined word gets a single mark, placed by its last
    // full vowel.
    for (const auto& part : frenchSplitAt(word, "-'")) joined += phonemizeWord(part, StressMode::none, lookup).first;
    return {applyStress(joined, mode), false};
}

// Index of the vowel to stress: the last one, or the vowel before it when the last is a schwa.
// "tablə" gives 1, the a; "lə" has no other vowel and gives 1, the schwa itself. Without a vowel
// it gives -1.
int stressIndex(const std::u32string& scalars) {
    for (int i = static_cast<int>(scalars.size()) - 1; i >= 0; --i) {
        if (!isVowel(scalars[static_cast<std::size_t>(i)])) continue;
        if (scalars[static_cast<std::size_t>(i)] != U'ə') return i;
        for (int k = i - 1; k >= 0; --k) {
            if (isVowel(scalars[static_cast<std::size_t>(k)])) return k;
        }
        return i;
    }
    return -1;
}

// The mark goes right before the vowel, not before its syllable: "pati" becomes "patˈi". Existing
// marks are not removed here.
std::string applyStress(std::string_view phonemes, StressMode mode) {
    if (mode == StressMode::none) return std::string(phonemes);
    const std::u32string scalars = g2ptext::scalars(phonemes);
    const int index = stressIndex(scalars);
    // Sounds without a vowel, such as "s", can't carry stress and come back unchanged.
    if (index < 0) return std::string(phonemes);
    std::string out;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        if (static_cast<int>(i) == index) out += mode == StressMode::primary ? "ˈ" : "ˌ";
        g2ptext::appendScalar(out, scalars[i]);
    }
    return out;
}

// Adds or changes the final consonant for a following vowel or glide. The caller must have checked
// that the next word starts with such a sound and allows liaison; this function sees just the
// word's last letter and last sound.
std::string applyLiaison(std::string_view word, std::string_view phonemes) {
    std::string w;
    for (const char c : word) {
        if (c != '\'') w.push_back(c);
    }
    const auto lastIndex = lastNonStressIndex(phonemes);
    // Covers an elided head standing alone, whose word is empty, and a word without phonemes.
    if (w.empty() || !lastIndex) return std::string(phonemes);
    std::size_t length = 0;
    const char32_t last = g2ptext::decodeScalarAt(phonemes, *lastIndex, length);
    const std::string c = g2ptext::graphemes(w).back();
    std::string out(phonemes);
    if (c == "s" || c == "x" || c == "z") {
        // The final letter is already heard. "sis" for "six" turns into "siz", a word in -es such
        // as "courses" gains a "z" behind its s, and others like "fils" stay as they are.
        if (last == U'z' || last == U's') {
            if (w == "six" || w == "dix") return frenchWithoutLastCharacter(phonemes) + "z";
            if (frenchEndsWith(w, "es")) return out + "z";
            return out;
        }
        // Has to precede the ending test, or "plus" and "mais" would be refused for ending in -us
        // and -is.
        if (frenchZLiaisonWords().count(w)) return out + "z";
        if (g2pregex::contains(w, "(is|us|és)$")) return out;
        return out + "z";
    }
    // The last scalar of a nasal vowel is its tilde, so this asks for a nasal ending: "mɔ̃" for
    // "mon" becomes "mɔ̃n".
    if (c == "n") return last == U'\u0303' && frenchNLiaisonWords().count(w) ? out + "n" : out;
    if (c == "t" || c == "d") {
        // Verb forms whose -ent is silent end in a consonant sound: "paʁl" for "parlent" becomes
        // "paʁlt". This comes before the next test, so "chantent", already ending in t, gains
        // another.
        if (frenchEndsWith(w, "ent") && isConsonant(last)) return out + "t";
        if (last == U't' || last == U'd') return out;
        // A final d also links as t, so "grand" gains a "t".
        if (frenchTLiaisonWords().count(w) || g2pregex::contains(w, "(ait|aient|eut|ont)$")) return out + "t";
        return out;
    }
    if (c == "f") return w == "neuf" && last == U'f' ? frenchWithoutLastCharacter(phonemes) + "v" : out;
    if (c == "p") return (w == "trop" || w == "beaucoup") && last != U'p' ? out + "p" : out;
    return out;
}

// Two words in a row get a space even if the source had none, as when digits between them were
// dropped. Marks get one only where whitespace calls for it.
std::string joinPieces(const std::vector<Piece>& pieces) {
    std::string out;
    bool previousWasWord = false;
    bool pendingSpace = false;
    for (const auto& piece : pieces) {
        if (piece.text.empty()) {
            // An empty piece is left out, but its space passes to the next piece, so an unknown
            // word leaves a single gap.
            pendingSpace = pendingSpace || piece.spaceBefore;
            continue;
        }
        if (!out.empty() && (pendingSpace || piece.spaceBefore || (previousWasWord && piece.isWord))) out += ' ';
        out += piece.text;
        previousWasWord = piece.isWord;
        pendingSpace = false;
    }
    return out;
}

std::string phonemizeText(std::string_view text, const KokoroAneLexicon& lexicon, const Lookup& lookup) {
    // Normalization composes accents so that spellings match the tables. The replacements that
    // follow give tokenize the plain apostrophe it tests for.
    std::string prepared = g2ptext::nfc(text);
    for (const auto& [from, to] : std::array<std::pair<std::string_view, std::string_view>, 3>{
             {{"’", "'"}, {"«", "“"}, {"»", "”"}}}) {
        for (std::size_t at = prepared.find(from); at != std::string::npos; at = prepared.find(from, at + to.size())) {
            prepared.replace(at, from.size(), to);
        }
    }
    const std::vector<Token> tokens = tokenize(prepared);

    std::vector<FrenchItem> items;
    // Counts the tokens a matched phrase has used up beyond its first.
    std::size_t skip = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (skip > 0) {
            --skip;
            continue;
        }
        const Token& token = tokens[i];
        if (!token.isWord) {
            items.push_back({false, token.text, "", false, token.spaceBefore});
            continue;
        }
        if (const auto phrase = matchPhrase(tokens, i)) {
            // The phrase's last word stands for the whole in liaison.
            items.push_back({true, phrase->second, g2ptext::lowercased(tokens[i + phrase->first - 1].text), false,
                             token.spaceBefore});
            skip = phrase->first - 1;
            continue;
        }
        std::string lower = g2ptext::lowercased(token.text);
        const bool endedWithApostrophe = !lower.empty() && lower.back() == '\'';
        while (!lower.empty() && lower.back() == '\'') lower.pop_back();
        // Needs the original capitals, so it tests the token and not the lowercased copy.
        if (isAcronym(token.text)) {
            items.push_back({true, spellLetters(lower), lower, false, token.spaceBefore});
            continue;
        }

        std::string prefix;
        std::string word = lower;
        // A head standing alone, such as "l'", gives just its consonant; the cleared word prevents
        // a lookup.
        if (endedWithApostrophe && frenchElisions().count(lower)) {
            prefix = frenchElisions().at(lower);
            word.clear();
        } else if (const auto apostrophe = lower.find('\''); apostrophe != std::string::npos) {
            // A word the lexicon lists with its apostrophe is kept whole. The lexicon is asked
            // directly, so the caller's lookup isn't called with a form that may yet be split.
            if (!lexicon.lookup(lower)) {
                const std::string head = lower.substr(0, apostrophe);
                if (const auto elision = frenchElisions().find(head); elision != frenchElisions().end()) {
                    prefix = elision->second;
                    word = lower.substr(apostrophe + 1);
                }
            }
        }
        // Stress class and liaison go by the word behind the elision. If "c'est" was kept whole,
        // base is "est", which is found among the function words.
        std::string base = word;
        if (const auto apostrophe = word.find('\''); apostrophe != std::string::npos &&
                                                     frenchElisions().count(word.substr(0, apostrophe))) {
            base = word.substr(apostrophe + 1);
        }

        StressMode mode = StressMode::primary;
        if (frenchFunctionWords().count(base)) {
            mode = StressMode::none;
        } else if (frenchSecondaryStressWords().count(base)) {
            mode = StressMode::secondary;
        }
        // The end of the text counts as a full stop, so a final "avec" is stressed.
        const std::string_view following = i + 1 < tokens.size() ? std::string_view(tokens[i + 1].text) : ".";
        if (mode != StressMode::primary && frenchPunctuation().count(following)) mode = StressMode::primary;

        std::string phonemes;
        bool hAspire = false;
        if (word.find('-') != std::string::npos && mode == StressMode::primary) {
            phonemes = frenchHyphenCompound(word, lookup, hAspire);
        } else if (!word.empty()) {
            std::tie(phonemes, hAspire) = phonemizeWord(word, mode, lookup);
        }
        // The consonant is put in front after stress has been placed, so it can't shift the mark.
        // The empty spelling limits adaptation to the sounds alone.
        if (!prefix.empty()) phonemes = adaptPhonemes(prefix, "") + phonemes;
        items.push_back({true, std::move(phonemes), std::move(base), hAspire, token.spaceBefore});
    }

    std::vector<Piece> pieces;
    pieces.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        FrenchItem& item = items[i];
        // Liaison needs a word directly behind, so a comma between the two prevents it. Only the
        // end of the current item changes, and the next one's phonemes are still intact when read
        // here. "le" for "les" before a vowel becomes "lez".
        if (item.isWord && i + 1 < items.size() && items[i + 1].isWord && !items[i + 1].hAspire &&
            frenchStartsWithLiaisonSound(items[i + 1].phonemes)) {
            item.phonemes = applyLiaison(item.word, item.phonemes);
        }
        pieces.push_back({item.isWord, std::move(item.phonemes), item.spaceBefore});
    }
    return joinPieces(pieces);
}

}  // namespace ombrisonic::FrenchPhonology
