#include "textnorm/tn/en/electronic.h"

#include "textnorm/text_util.h"

#include <iterator>
#include <vector>

namespace textnorm::tn::en::electronic {

namespace {

constexpr std::string_view kProtocolUpper[] = {"http", "https", "www", "ftp"};
constexpr std::string_view kGtld[] = {"com", "org", "net", "edu", "gov",
                                      "mil", "int", "info", "biz", "io"};
constexpr std::string_view kCctld[] = {"de", "fr", "it", "sm", "uk", "us", "ca", "au", "jp",
                                       "cn", "ru", "es", "nl", "se", "no", "fi", "dk", "pl",
                                       "br", "in", "mx", "kr", "ch", "at", "be", "pt", "gr",
                                       "ie", "cz", "hu", "ro", "tr", "za", "nz", "sg", "hk"};
constexpr std::string_view kBrand[] = {"zoraza", "dova", "vuv", "vov", "duziviv"};
constexpr std::string_view kExtUpper[] = {"html", "htm", "xml", "css", "json", "php", "asp", "sql"};
constexpr std::string_view kWords[] = {"drive", "sim",     "early",     "access",
                                       "program", "vov",   "developer", "duziviv",
                                       "dova",  "cv",      "enterprise", "services",
                                       "zoraza", "vuv",    "pro",       "help"};
static_assert(std::size(kProtocolUpper) == 4 && std::size(kGtld) == 10 &&
              std::size(kCctld) == 36 && std::size(kBrand) == 5 && std::size(kExtUpper) == 8 &&
              std::size(kWords) == 16);

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Greedy longest-prefix split into WORDS; empty when some position starts no member.
std::vector<std::string_view> split_words(std::string_view run) {
    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    while (pos < run.size()) {
        std::size_t taken = 0;
        for (std::size_t len = run.size() - pos; len >= 1; --len) {
            if (contains(WORDS, run.substr(pos, len))) {
                taken = len;
                break;
            }
        }
        if (taken == 0) return {};
        pieces.push_back(run.substr(pos, taken));
        pos += taken;
    }
    return pieces;
}

}  // namespace

const WordSet PROTOCOL_UPPER{kProtocolUpper};
const WordSet GTLD{kGtld};
const WordSet CCTLD{kCctld};
const WordSet BRAND{kBrand};
const WordSet EXT_UPPER{kExtUpper};
const WordSet WORDS{kWords};

bool is_member(WordSet set, std::string_view word) {
    return contains(set, text::ascii_lower(word));
}

std::string read_letter_run(std::string_view run_text, bool first, bool second) {
    const std::string run = text::ascii_lower(run_text);
    if (first && !second) {
        const auto pieces = split_words(run);
        if (pieces.size() >= 2) {
            std::string out;
            for (const auto piece : pieces) {
                if (!out.empty()) out += ' ';
                out += contains(BRAND, piece) ? ascii_upper(piece) : std::string(piece);
            }
            return out;
        }
    }
    if (run == "jpg") return "jpeg";
    if (contains(PROTOCOL_UPPER, run)) return ascii_upper(run);
    if (first && contains(BRAND, run)) return ascii_upper(run);
    if (contains(CCTLD, run)) return (first || second) ? ascii_upper(run) : run;
    if (!second) return run;
    if (contains(GTLD, run)) return run;
    return first ? ascii_upper(run) : run;
}

}  // namespace textnorm::tn::en::electronic
