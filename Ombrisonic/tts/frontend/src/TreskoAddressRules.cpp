/*
 * Turns single words that are not plain prose into text that can be spoken: email and web
 * addresses, abbreviations, stretched words, slash compounds and words holding signs. The rules
 * that return an optional give nullopt when the word is not of their kind, while rewriteFallback
 * gives text for whatever it gets. The address rules read the host into labels, collect spoken
 * pieces in a list and join them with single spaces. Sentence punctuation at the end is split off
 * first and put back after the rewrite. The only shared state is constant tables.
 */
#include "FrontendText.h"
#include "TreskoOutput.h"
#include "TreskoRules.h"

#include <unicode/uchar.h>

#include <array>
#include <unordered_map>
#include <unordered_set>

namespace ombrisonic::TreskoTextRewriter {
namespace {

// Keys are matched exactly, with case and full stop: "Lt" and "Lt." are both listed, but "Col"
// without its stop is not, and "sat." stays a verb. A new spelling needs its own entry.
const std::unordered_map<std::string, std::string>& abbreviations() {
    static const std::unordered_map<std::string, std::string> table{
        {"Lt", "Lieutenant"},      {"Lt.", "Lieutenant"},      {"Col.", "Colonel"},      {"Sgt.", "Sergeant"},
        {"Sgt", "Sergeant"},       {"Capt.", "Captain"},       {"Cpl.", "Corporal"},     {"Gen.", "General"},
        {"Adm.", "Admiral"},       {"Sen.", "Senator"},        {"Sens.", "Senators"},    {"Rep.", "Representative"},
        {"Reps.", "Representatives"}, {"Gov.", "Governor"},    {"Pres.", "President"},   {"Det.", "Detective"},
        {"Insp.", "Inspector"},    {"Supt.", "Superintendent"}, {"Ft.", "Fort"},         {"Mt.", "Mount"},
        {"Jan.", "January"},       {"Feb.", "February"},       {"Mar.", "March"},        {"Apr.", "April"},
        {"Jun.", "June"},          {"Jul.", "July"},           {"Aug.", "August"},       {"Sep.", "September"},
        {"Sept.", "September"},    {"Oct.", "October"},        {"Nov.", "November"},     {"Dec.", "December"},
        {"Mon.", "Monday"},        {"Tue.", "Tuesday"},        {"Tues.", "Tuesday"},     {"Wed.", "Wednesday"},
        {"Thu.", "Thursday"},      {"Thur.", "Thursday"},      {"Thurs.", "Thursday"},   {"Fri.", "Friday"},
        {"Sat.", "Saturday"},      {"Sun.", "Sunday"},         {"vol.", "volume"},       {"Vol.", "Volume"},
        {"ed.", "edition"},        {"approx.", "approximately"}, {"Approx.", "Approximately"},
        {"dept.", "department"},   {"Dept.", "Department"},    {"vs.", "versus"},        {"w/", "with"},
        {"W/", "With"},            {"w/o", "without"},         {"W/o", "Without"},
    };
    return table;
}

// A slash between parts where one is a unit means "per" or a choice of units, so
// splitSlashCompound leaves such a word alone.
const std::unordered_set<std::string>& unitAbbreviations() {
    static const std::unordered_set<std::string> units{
        "km", "kg", "mg", "ml", "mL", "dL", "mol", "kJ", "kW", "kWh", "Hz", "min", "hr", "hrs", "sec",
        "ft", "lb", "lbs", "oz", "mi", "mph", "kph", "yd", "cm", "mm", "yr", "wk", "mo", "kcal", "rpm"};
    return units;
}

// isKnownTopLevelDomain looks up the upper-case form, so an entry has to be in upper case to be
// found.
const std::unordered_set<std::string>& topLevelDomains() {
    static const std::unordered_set<std::string> domains{
#include "TreskoTopLevelDomains.inc"
    };
    return domains;
}

bool isEmailLabelScalar(char32_t c) { return isTreskoAsciiLetter(c) || isTreskoDigit(c) || c == U'-'; }

// Wider than the email test: letters and numerals beyond ASCII count too, so internationalised
// host names are read as labels.
bool isWebLabelScalar(char32_t c) {
    if (c < 0x80) return isEmailLabelScalar(c);
    if (isAlphabeticScalar(c)) return true;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The words of the marks an address may hold past its host.
const char* addressMarkWord(char32_t c) {
    // Callers also use the nullptr of the default case as the test for "not a mark", so a case
    // added here widens what isWebPathScalar accepts and where spellAddressSegment cuts.
    switch (c) {
        case U'-': return "dash";
        case U'/': return "slash";
        case U'?': return "question mark";
        case U'=': return "equals";
        case U'&': return "and";
        case U'.': return "dot";
        case U'_': return "underscore";
        case U'~': return "tilde";
        case U'#': return "hash";
        case U'%': return "percent";
        case U'+': return "plus";
        case U':': return "colon";
        default: return nullptr;
    }
}

bool isWebPathScalar(char32_t c) { return isWebLabelScalar(c) || addressMarkWord(c) != nullptr; }

bool isSentenceMark(char32_t c) {
    return c == U'.' || c == U',' || c == U';' || c == U':' || c == U'!' || c == U'?';
}

// Labels from the start: a run of label scalars, then "." + run while they last.
// Gives the labels and where the unconsumed rest begins.
template <typename IsLabelScalar>
std::pair<std::vector<std::u32string_view>, std::size_t> readLabels(std::u32string_view s, IsLabelScalar isLabel) {
    // The labels are views into s, so the text behind s has to outlive them.
    std::vector<std::u32string_view> labels;
    std::size_t end = 0;
    while (end < s.size() && isLabel(s[end])) ++end;
    // Text that does not open with a label scalar gives no labels, which both address rules take
    // as a refusal.
    if (end == 0) return {labels, 0};
    labels.push_back(s.substr(0, end));
    // A dot is consumed only when a label scalar follows, so one that ends the sentence stays in
    // the rest: "ab.cd." gives "ab" and "cd" and the position 5.
    while (end + 1 < s.size() && s[end] == U'.' && isLabel(s[end + 1])) {
        std::size_t next = end + 1;
        while (next < s.size() && isLabel(s[next])) ++next;
        labels.push_back(s.substr(end + 1, next - end - 1));
        end = next;
    }
    return {labels, end};
}

std::string spellLabel(std::u32string_view s) {
    if (s == U"www" || s == U"WWW") return "W-W-W";
    // Two ASCII characters are taken for a code and spelled out, "io" becoming "I-O"; longer
    // labels are left to be read as words.
    if (s.size() == 2 && isAllAscii(s)) {
        const auto upper = [](char32_t c) { return static_cast<char>(c >= U'a' && c <= U'z' ? c - 32 : c); };
        return std::string{upper(s[0]), '-', upper(s[1])};
    }
    return utf8(s);
}

// Cuts a host label or a path at marks and digits. Digits become pieces of their own, so they are
// said one by one: "v2/api" gives "v", "2", "slash", "api".
void spellAddressSegment(std::u32string_view s, std::vector<std::string>& pieces) {
    std::size_t runStart = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const char32_t c = s[k];
        const char* mark = addressMarkWord(c);
        if (mark == nullptr && !isTreskoDigit(c)) continue;
        // Two marks or digits in a row leave an empty run between them, which must not become an
        // empty piece.
        if (k > runStart) pieces.push_back(spellLabel(s.substr(runStart, k - runStart)));
        pieces.push_back(mark != nullptr ? std::string(mark) : utf8({&c, 1}));
        runStart = k + 1;
    }
    if (runStart < s.size()) pieces.push_back(spellLabel(s.substr(runStart)));
}

std::string joinPieces(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& piece : pieces) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

bool isKnownTopLevelDomain(std::u32string_view label) {
    const auto upper = detail::uppercased(utf8(label));
    // A label whose upper-case form still holds a byte beyond ASCII is refused without a lookup.
    for (const char c : upper) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return topLevelDomains().contains(upper);
}

// The vowels and y, h and w, the letters people draw out in writing. Others do not count, so
// "hmmm" is not shortened.
bool isElongationLetter(char32_t c) {
    const char32_t lower = c >= U'A' && c <= U'Z' ? c + 32 : c;
    return lower == U'a' || lower == U'e' || lower == U'i' || lower == U'o' || lower == U'u' || lower == U'y' ||
           lower == U'h' || lower == U'w';
}

// ASCII punctuation without the slash at 0x2F. Leaving it out means "and/or/" keeps its last
// slash, gets an empty third part and is refused.
bool isSlashCompoundTrailingMark(char32_t c) {
    return (c >= 0x21 && c <= 0x2E) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// Splits "and/or." into "and" and "or.", the trailing marks going back onto the last part. Each
// part must have two or more characters, all alphabetic, which keeps "w/o", "1/2" and paths with
// digits out.
std::optional<std::vector<std::u32string>> splitSlashCompound(std::u32string_view word) {
    std::size_t end = word.size();
    while (end > 0 && isSlashCompoundTrailingMark(word[end - 1])) --end;
    const auto rest = word.substr(0, end);
    std::vector<std::u32string> parts;
    std::size_t start = 0;
    while (true) {
        const auto slash = rest.find(U'/', start);
        parts.emplace_back(rest.substr(start, slash == std::u32string_view::npos ? std::u32string_view::npos : slash - start));
        if (slash == std::u32string_view::npos) break;
        start = slash + 1;
    }
    if (parts.size() < 2) return std::nullopt;
    for (const auto& part : parts) {
        if (part.size() < 2) return std::nullopt;
        for (const char32_t c : part) {
            if (!isAlphabeticScalar(c)) return std::nullopt;
        }
        if (isAllAscii(part) && unitAbbreviations().contains(utf8(part))) return std::nullopt;
    }
    parts.back() += word.substr(end);
    return parts;
}

std::string innerChainOrSame(std::u32string_view piece) {
    if (auto result = innerChain(piece)) return *result;
    return utf8(piece);
}

// "https://", "ftp://"...: the scheme spelled, then its colon and slashes.
struct Scheme {
    std::u32string_view written;
    std::string_view spelled;
};
// Written in lower case, because rewriteWebAddress lowers the word before comparing. No entry is a
// prefix of another, so their order does not matter.
constexpr std::array<Scheme, 8> kSchemes{{
    {U"https://", "H-T-T-P-S"}, {U"http://", "H-T-T-P"}, {U"ftps://", "F-T-P-S"}, {U"ftp://", "F-T-P"},
    {U"sftp://", "S-F-T-P"},    {U"wss://", "W-S-S"},    {U"ws://", "W-S"},       {U"file://", "file"},
}};

// A host a port makes an address of without a scheme: "localhost", or four
// numbers of an IP address.
bool isPortHost(const std::vector<std::u32string_view>& labels) {
    if (labels.size() == 1) return labels.front() == U"localhost";
    if (labels.size() != 4) return false;
    for (const auto label : labels) {
        if (label.empty() || label.size() > 3) return false;
        for (const char32_t c : label) {
            if (!isTreskoDigit(c)) return false;
        }
    }
    return true;
}

bool startsWithPort(std::u32string_view rest) {
    // A digit has to follow the colon, so "localhost:" before a list or a pause is not taken for a
    // host with a port.
    return rest.size() > 1 && rest[0] == U':' && isTreskoDigit(rest[1]);
}

}  // namespace

// Reads the part before the at sign, then the domain, and gives nullopt unless both have the plain
// form. Digits within the local part stay together, unlike in web addresses.
std::optional<std::string> rewriteEmail(std::u32string_view word) {
    const auto at = word.find(U'@');
    // An at sign at the very start has no local part, as in a handle like "@name".
    if (at == std::u32string_view::npos || at == 0) return std::nullopt;
    const auto local = word.substr(0, at);
    for (const char32_t c : local) {
        if (!isTreskoAsciiLetter(c) && !isTreskoDigit(c) && c != U'-' && c != U'_' && c != U'.' && c != U'+') {
            return std::nullopt;
        }
    }
    const auto domain = word.substr(at + 1);
    const auto [labels, restStart] = readLabels(domain, isEmailLabelScalar);
    if (labels.empty()) return std::nullopt;
    const auto rest = domain.substr(restStart);
    // After the labels only sentence punctuation may follow, and a domain needs at least two
    // labels.
    if (!isAllSentencePunctuation(rest) || labels.size() < 2) return std::nullopt;

    std::vector<std::string> pieces;
    std::size_t runStart = 0;
    // Runs one step past the end so that the last run is flushed too. There c is zero and no mark
    // is found, so nothing but the run is added: "a-b" gives "a", "dash", "b".
    for (std::size_t k = 0; k <= local.size(); ++k) {
        const char32_t c = k < local.size() ? local[k] : U'\0';
        const char* mark = c == U'+' ? "plus" : c == U'-' ? "dash" : c == U'.' ? "dot" : c == U'_' ? "underscore" : nullptr;
        if (k < local.size() && mark == nullptr) continue;
        if (k > runStart) pieces.push_back(utf8(local.substr(runStart, k - runStart)));
        if (mark != nullptr) pieces.emplace_back(mark);
        runStart = k + 1;
    }
    pieces.emplace_back("at");
    // The last label is left out here because it goes through spellLabel below, where a two-letter
    // country code such as "uk" becomes "U-K". The others are cut at hyphens but otherwise kept as
    // words.
    for (std::size_t l = 0; l + 1 < labels.size(); ++l) {
        if (l > 0) pieces.emplace_back("dot");
        std::size_t start = 0;
        const auto label = labels[l];
        for (std::size_t k = 0; k <= label.size(); ++k) {
            if (k < label.size() && label[k] != U'-') continue;
            if (k > start) pieces.push_back(utf8(label.substr(start, k - start)));
            if (k < label.size()) pieces.emplace_back("dash");
            start = k + 1;
        }
    }
    pieces.emplace_back("dot");
    return joinPieces(pieces) + " " + spellLabel(labels.back()) + utf8(rest);
}

std::optional<std::string> rewriteWebAddress(std::u32string_view word) {
    std::vector<std::string> pieces;
    std::u32string_view remainder = word;
    for (const Scheme& scheme : kSchemes) {
        // substr stops at the end of a short word, which then fails the comparison instead of
        // reading past it.
        std::u32string lower(word.substr(0, scheme.written.size()));
        for (auto& c : lower) {
            if (c >= U'A' && c <= U'Z') c += 32;
        }
        if (lower != scheme.written) continue;
        pieces = {std::string(scheme.spelled), "colon", "slash", "slash"};
        remainder = word.substr(scheme.written.size());
        break;
    }
    // The scheme pieces double as the flag: they are the only ones added so far, so an empty list
    // means that no scheme was written.
    const bool scheme = !pieces.empty();
    const auto [labels, hostEnd] = readLabels(remainder, isWebLabelScalar);
    if (labels.empty()) return std::nullopt;
    // A port, a path and a query string ("localhost:8080/api?q=1"); marks that
    // end the sentence are no part of it.
    std::size_t pathEnd = hostEnd;
    if (pathEnd < remainder.size() && (remainder[pathEnd] == U'/' || remainder[pathEnd] == U':' || remainder[pathEnd] == U'?')) {
        while (pathEnd < remainder.size() && isWebPathScalar(remainder[pathEnd])) ++pathEnd;
        while (pathEnd > hostEnd && isSentenceMark(remainder[pathEnd - 1])) --pathEnd;
    }
    // The path keeps the mark that opens it, so "/" or ":" is spoken, while closing sentence marks
    // go to the rest: "/a?q=1." gives the path "/a?q=1" and the rest ".". A lone colon after the
    // host is handed back whole and leaves the path empty.
    const auto path = remainder.substr(hostEnd, pathEnd - hostEnd);
    const auto rest = remainder.substr(pathEnd);
    // After a scheme any host is one ("http://localhost", "http://127.0.0.1");
    // without one, two labels or more and a known top-level domain last, or a
    // port after "localhost" or an IP address ("localhost:5000", "10.0.0.1:8080").
    if (!isAllSentencePunctuation(rest)) return std::nullopt;
    const bool portHost = !scheme && isPortHost(labels) && startsWithPort(remainder.substr(hostEnd));
    if (labels.size() < 2 && !scheme && !portHost) return std::nullopt;
    const auto last = labels.back();
    if (!scheme && !portHost && !isKnownTopLevelDomain(last)) return std::nullopt;
    // Digits have neither case, so the last number of an IP address sets no flag, and "COM" sets
    // just one. Only a label mixing both cases is doubted below.
    bool upper = false;
    bool lower = false;
    for (const char32_t c : last) {
        upper = upper || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
        lower = lower || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
    }
    if (upper && lower) {
        // "done.It" is a sentence typed without a space, not an address.
        std::u32string first(labels.front());
        for (auto& c : first) {
            if (c >= U'A' && c <= U'Z') c += 32;
        }
        // A scheme or a leading "www" is proof enough of an address, whatever the case of the last
        // label.
        if (!scheme && first != U"www") return std::nullopt;
    }
    spellAddressSegment(labels.front(), pieces);
    for (std::size_t l = 1; l < labels.size(); ++l) {
        pieces.emplace_back("dot");
        spellAddressSegment(labels[l], pieces);
    }
    if (!path.empty()) spellAddressSegment(path, pieces);
    return joinPieces(pieces) + utf8(rest);
}

std::optional<std::string> expandAbbreviation(std::u32string_view word) {
    auto [core, trailing] = splitTrailingPunctuation(word);
    std::u32string key(core);
    // The first full stop belongs to the abbreviation, not to the sentence: "Sgt.," is looked up
    // as "Sgt." and becomes "Sergeant,". At the end of a sentence that stop is therefore swallowed
    // with the abbreviation.
    if (!trailing.empty() && trailing.front() == U'.') {
        key += U'.';
        trailing.remove_prefix(1);
    }
    if (!isAllAscii(key)) return std::nullopt;
    const auto found = abbreviations().find(utf8(key));
    if (found == abbreviations().end()) return std::nullopt;
    return found->second + utf8(trailing);
}

// Shortens a letter written three or more times in a row to a single one: "soooo" becomes "so".
// Pairs outside such a run are kept, so "Heeelloo" becomes "Helloo". Letters are compared with
// their case, so a capital does not join a run of small letters.
std::optional<std::string> collapseElongation(std::u32string_view word) {
    const auto [core, trailing] = splitTrailingPunctuation(word);
    if (core.size() < 3) return std::nullopt;
    bool allUpper = true;
    for (const char32_t c : core) {
        if (!isTreskoAsciiLetter(c)) return std::nullopt;
        allUpper = allUpper && c >= U'A' && c <= U'Z';
    }
    // A word all in capitals may be an acronym or a code such as "AAA", so it keeps its letters.
    if (allUpper) return std::nullopt;
    const std::size_t n = core.size();
    const auto tripleAt = [letters = core](std::size_t k) {
        return letters[k] == letters[k + 1] && letters[k + 1] == letters[k + 2];
    };
    bool qualifies = false;
    // At least one run must be of a drawn-out letter, or the word is left to other rules.
    for (std::size_t k = 0; k + 2 < n && !qualifies; ++k) qualifies = tripleAt(k) && isElongationLetter(core[k]);
    if (!qualifies) return std::nullopt;
    std::u32string kept;
    for (std::size_t h = 0; h < n; ++h) {
        const char32_t c = core[h];
        bool dropped = false;
        if (h > 0 && core[h - 1] == c && isElongationLetter(c)) {
            // The runs of three that contain position h start between h - 2 and h. These bounds
            // test just those starts and keep k + 2 inside the word. The first letter of a run
            // survives because the letter before it differs.
            const std::size_t from = h >= 2 ? h - 2 : 0;
            const std::size_t to = std::min(n, h + 3);
            for (std::size_t k = from; k + 2 < to && !dropped; ++k) dropped = tripleAt(k) && core[k] == c;
        }
        if (!dropped) kept += c;
    }
    return utf8(kept) + utf8(trailing);
}

namespace {

// The model reads none of these signs; a word still holding one has it said.
// A colon between digits is a ratio or a score ("3:1"), clock times having
// been read before; a hash opening a word before a digit is a number ("#1").
const char32_t* signWord(std::u32string_view word, std::size_t at) {
    const auto digitAt = [&](std::size_t k) { return k < word.size() && isTreskoDigit(word[k]); };
    switch (word[at]) {
        case U'+': return U"plus";
        case U'@': return U"at";
        case U'&': return U"and";  // "R&D" too: the model would drop the sign
        case U'=': return U"equals";
        case U'%': return U"percent";
        // Past the start of the word a hash gets no word, so "C#" is kept as written.
        case U'#': return at != 0 ? nullptr : digitAt(at + 1) ? U"number" : U"hashtag";
        case U':':
            if (at == 0 || at + 1 == word.size()) return nullptr;  // punctuation, read as a pause
            // Exactly one colon may stand in the word for "to": "3:1" is "3 to 1", while in
            // "1:2:3" both are said as "colon".
            return digitAt(at - 1) && digitAt(at + 1) && word.find(U':', at + 1) == word.npos &&
                                  word.rfind(U':', at - 1) == word.npos
                              ? U"to"
                              : U"colon";
        default: return nullptr;
    }
}

}  // namespace

// The last resort for a word: a slash compound is read part by part, so "and/or" becomes "and or",
// signs are replaced by their words, and a word with neither comes back unchanged.
std::string rewriteFallback(std::u32string_view word) {
    if (const auto parts = splitSlashCompound(word)) {
        std::vector<std::string> spoken;
        for (const auto& part : *parts) spoken.push_back(innerChainOrSame(part));
        return joinPieces(spoken);
    }
    bool anySign = false;
    for (std::size_t k = 0; k < word.size() && !anySign; ++k) anySign = signWord(word, k) != nullptr;
    if (!anySign) return utf8(word);
    detail::TreskoOutput out;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (const char32_t* spoken = signWord(word, k)) {
            // Spaces on both sides set the sign's word apart from its neighbours, so "R&D" becomes
            // "R and D".
            out.ensureSpace();
            out.appendText(spoken);
            out.ensureSpace();
        } else {
            out.appendScalar(word[k]);
        }
    }
    // A sign at the end, as in "50%", leaves a space behind it, which would give the loop below an
    // empty last piece.
    out.trimTrailingWhitespace();
    std::string result;
    std::size_t start = 0;
    // A view of the output's own buffer, so out must not change while the loop runs.
    const std::u32string_view built = out.scalars;
    while (true) {
        const auto space = built.find(U' ', start);
        if (start > 0) result += ' ';
        // The replaced signs have made several words of one, so the inner rule is tried on each of
        // them separately.
        result += innerChainOrSame(built.substr(start, space == std::u32string_view::npos ? std::u32string_view::npos : space - start));
        if (space == std::u32string_view::npos) break;
        start = space + 1;
    }
    return result;
}

}  // namespace ombrisonic::TreskoTextRewriter
