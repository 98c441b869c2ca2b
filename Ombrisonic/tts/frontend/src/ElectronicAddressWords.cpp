#include "ombrisonic/tts/frontend/ElectronicAddressWords.h"

#include "FrontendText.h"

#include <array>
#include <memory>
#include <utility>

namespace ombrisonic::ElectronicAddressWords {
namespace {

struct AddressPatterns {
    std::unique_ptr<icu::RegexPattern> email = detail::compilePattern(
        uR"((?<![A-Za-z0-9._%+-])[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+(?![A-Za-z0-9-]))");
    // A scheme ("https://", "ftp://", "sftp://", "wss://") or "www.", the host, a
    // port and a path.
    std::unique_ptr<icu::RegexPattern> url = detail::compilePattern(
        uR"((?<![A-Za-z0-9])(?:(?:[Hh][Tt][Tt][Pp][Ss]?|[Ss]?[Ff][Tt][Pp][Ss]?|[Ww][Ss][Ss]?)://|[Ww][Ww][Ww]\.)[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*(?::[0-9]{1,5})?(?:/[A-Za-z0-9._~%/?=&#+-]*)?)");
    // A host with a port and no scheme: "localhost:5000", "10.0.0.1:8080",
    // "example.com:8443/login".
    std::unique_ptr<icu::RegexPattern> hostPort = detail::compilePattern(
        uR"((?<![A-Za-z0-9._%+@/:-])(?:localhost|[0-9]{1,3}(?:\.[0-9]{1,3}){3}|[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}):[0-9]{1,5}(?:/[A-Za-z0-9._~%/?=&#+-]*)?(?![A-Za-z0-9]))");
    // An IP address alone: "192.168.1.10"; after "+" a number dialled abroad
    // ("+39.68.73.189").
    std::unique_ptr<icu::RegexPattern> ipAddress = detail::compilePattern(
        uR"((?<![A-Za-z0-9.+])[0-9]{1,3}(?:\.[0-9]{1,3}){3}(?![0-9]|\.[0-9]))");
};

const AddressPatterns& addressPatterns() {
    // Compiled on the first call and shared afterwards; the language makes this initialization
    // thread-safe.
    static const AddressPatterns patterns;
    return patterns;
}

// The position of a character here is its index into the signs of each vocabulary. A character
// added without a word at the same place in all three would find an empty entry, which
// Writer::word drops silently.
constexpr std::string_view kSigns = "@./:-_%+~=?&";

// The words of one reading: signs in the order of kSigns, digits, and letter
// names (none: letter runs stay words).
struct Vocabulary {
    std::array<std::string_view, kSigns.size()> signs;
    std::array<std::string_view, 10> digits;
    std::array<std::string_view, 26> letters;
    std::string_view separator;
};

constexpr Vocabulary kEnglish{
    {"at", "dot", "slash", "colon", "dash", "underscore", "percent", "plus", "tilde", "equals", "question mark", "and"},
    {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"},
    {},
    " "};

constexpr Vocabulary kMandarin{
    {"艾特", "点", "斜杠", "冒号", "横杠", "下划线", "百分号", "加号", "波浪号", "等号", "问号", "和"},
    {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"},
    {"诶", "比", "西", "迪", "伊", "艾弗", "吉", "艾尺", "艾", "杰", "开", "艾勒", "艾马",
     "艾娜", "哦", "屁", "吉吾", "艾儿", "艾丝", "提", "伊吾", "维", "豆贝尔维", "艾克斯", "吾艾", "贼德"},
    ""};

constexpr Vocabulary kJapanese{
    {"アット", "ドット", "スラッシュ", "コロン", "ハイフン", "アンダーバー", "パーセント", "プラス", "チルダ", "イコール",
     "クエスチョン", "アンド"},
    {"ゼロ", "イチ", "ニ", "サン", "ヨン", "ゴ", "ロク", "ナナ", "ハチ", "キュウ"},
    {"エー", "ビー", "シー", "ディー", "イー", "エフ", "ジー", "エイチ", "アイ", "ジェー", "ケー", "エル", "エム",
     "エヌ", "オー", "ピー", "キュー", "アール", "エス", "ティー", "ユー", "ブイ", "ダブリュー", "エックス", "ワイ", "ゼット"},
    ""};

const Vocabulary& vocabularyOf(Reading reading) {
    switch (reading) {
        case Reading::mandarin: return kMandarin;
        case Reading::japanese: return kJapanese;
        // The English readings share one table; englishCapitals differs just in how
        // Writer::spelled treats a scheme or "www".
        default: return kEnglish;
    }
}

// Looks at the first entry alone, so a vocabulary must name all 26 letters or none.
bool spellsLetters(const Vocabulary& words) { return !words.letters.front().empty(); }

int letterIndex(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return -1;
}

// Collects the spoken words of one address. It keeps a reference to the vocabulary, which must
// outlive it; the tables here are constants, so they do.
class Writer {
public:
    explicit Writer(const Vocabulary& words) : words_(words) {}

    void word(std::string_view w) {
        // address flushes its letter run before each sign and digit, even when the run is empty;
        // without this check those calls would add stray separators.
        if (w.empty()) return;
        if (!out_.empty()) out_ += words_.separator;
        out_ += w;
    }

    // A scheme or "www": capitals, single letters, or letter names.
    void spelled(std::string_view letters, Reading reading) {
        if (reading == Reading::englishCapitals) return word(detail::uppercased(letters));
        for (const char c : letters) letter(c);
    }

    // Letter runs stay words unless the reading names each letter; every sign and
    // digit is said on its own.
    void address(std::string_view text) {
        // Letters gathered until a sign, a digit or the end. With the English table "docs-v2"
        // gives "docs", "dash", "v", "two"; with Mandarin or Japanese each letter is written at
        // once by its name.
        std::string run;
        const auto flush = [&] { word(run), run.clear(); };
        for (const char c : text) {
            if (c >= '0' && c <= '9') {
                flush();
                word(words_.digits[static_cast<std::size_t>(c - '0')]);
            } else if (const auto sign = kSigns.find(c); sign != std::string_view::npos) {
                flush();
                word(words_.signs[sign]);
            } else if (spellsLetters(words_) && letterIndex(c) >= 0) {
                flush();
                letter(c);
            } else {
                run += c;
            }
        }
        flush();
    }

    std::string take() { return std::move(out_); }

private:
    void letter(char c) {
        if (spellsLetters(words_) && letterIndex(c) >= 0) return word(words_.letters[static_cast<std::size_t>(letterIndex(c))]);
        word(detail::lowercased(std::string_view(&c, 1)));
    }

    const Vocabulary& words_;
    std::string out_;
};

// A sentence's closing mark after a path is no part of the address.
std::pair<std::string_view, std::string_view> splitClosingMarks(std::string_view url) {
    std::size_t end = url.size();
    while (end > 0 && (url[end - 1] == '.' || url[end - 1] == '?' || url[end - 1] == '/')) --end;
    return {url.substr(0, end), url.substr(end)};
}

std::string urlWords(std::string_view url, Reading reading) {
    auto [address, closing] = splitClosingMarks(url);
    const auto& words = vocabularyOf(reading);
    Writer out(words);
    if (const auto scheme = address.find("://"); scheme != std::string_view::npos) {
        out.spelled(address.substr(0, scheme), reading);
        out.address("://");
        address.remove_prefix(scheme + 3);
    }
    if (address.size() > 4 && detail::lowercased(address.substr(0, 4)) == "www.") {
        out.spelled("www", reading);
        out.address(".");
        address.remove_prefix(4);
    }
    out.address(address);
    // A closing slash is not said; a full stop or question mark ends the sentence.
    std::string text = out.take();
    // Marks are appended without a separator, so they stay attached to the last word: "/." adds
    // just the full stop.
    for (const char c : closing) {
        if (c != '/') text += c;
    }
    return text;
}

// Four numbers of 0 to 255 joined by full stops.
bool isIpAddress(std::string_view text) {
    std::size_t parts = 0;
    std::size_t start = 0;
    // The bound includes text.size(), so a text ending in a full stop yields one more, empty part
    // and is refused. After the last part, start is one past the size and the loop ends.
    while (start <= text.size()) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const auto part = text.substr(start, dot - start);
        const auto value = detail::parseStrictInt64(part);
        if (part.empty() || !value || *value > 255) return false;
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

std::string spokenAddress(std::string_view address, Reading reading) {
    Writer out(vocabularyOf(reading));
    out.address(address);
    return out.take();
}

}  // namespace

std::string speak(std::string_view text, Reading reading) {
    const auto& p = addressPatterns();
    // IPv6 first: a URL or IP address pattern would take its last groups;
    // one in brackets with its port is said as the address, a colon, the port.
    auto spokenUrls = detail::replaceMatches(detail::bracketedIpv6PortPattern(), detail::toUnicode(text),
                                             [reading](const std::vector<std::string>& g) {
                                                 return std::optional<std::string>(spokenAddress(g[1] + ":" + g[2], reading));
                                             });
    // EnglishTextNormalizer spells these addresses out before its grammar runs, so this pass
    // serves callers that come with raw text.
    spokenUrls = detail::replaceMatches(detail::ipv6AddressPattern(), spokenUrls, [reading](const std::vector<std::string>& g) {
        return std::optional<std::string>(spokenAddress(g[1], reading));
    });
    spokenUrls = detail::replaceMatches(*p.url, spokenUrls, [reading](const std::vector<std::string>& g) {
            return std::optional<std::string>(urlWords(g[0], reading));
        });
    spokenUrls = detail::replaceMatches(*p.hostPort, spokenUrls, [reading](const std::vector<std::string>& g) {
        return std::optional<std::string>(urlWords(g[0], reading));
    });
    spokenUrls = detail::replaceMatches(*p.ipAddress, spokenUrls, [reading](const std::vector<std::string>& g) {
        if (!isIpAddress(g[0])) return std::optional<std::string>();
        return std::optional<std::string>(spokenAddress(g[0], reading));
    });
    const auto spoken = detail::replaceMatches(*p.email, spokenUrls, [reading](const std::vector<std::string>& g) {
        Writer out(vocabularyOf(reading));
        out.address(g[0]);
        return std::optional<std::string>(out.take());
    });
    return detail::toUtf8(spoken);
}

}  // namespace ombrisonic::ElectronicAddressWords
