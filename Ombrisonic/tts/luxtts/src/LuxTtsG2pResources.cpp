/*
 * Loads the pronunciation data behind the LuxTTS converter from two files, a raw DEFLATE lexicon
 * and a JSON file of auxiliary tables. The bundled loader checks that both files exist, then the
 * parser inflates the lexicon, verifies its UTF-8 and fills one shared Data object from both
 * sources. The converter is constructed after both have been read, so a failed load yields no
 * half-filled one. Bad content is mostly reported as a tokenizer failure, while read errors and
 * JSON syntax errors keep their own exception types.
 */
#include "ombrisonic/tts/luxtts/LuxTtsG2p.h"

#include "LuxTtsText.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace ombrisonic {
namespace fs = std::filesystem;
namespace {

std::string readWholeLuxTtsFile(const fs::path& path) {
    // Cleared first so that a stale value from an earlier call is not reported. If the open fails
    // without setting it, EIO stands in.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), "cannot read " + path.string());
    std::ostringstream out;
    // Copying no characters sets the fail bit on out, not on in, so an empty file comes back as an
    // empty string.
    out << in.rdbuf();
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), "cannot read " + path.string());
    return std::move(out).str();
}

// Raw DEFLATE (no header, no trailer), inflated in chunks.
std::string inflateLuxTtsLexicon(const std::string& compressed) {
    // Zeroed fields make zlib use its default allocators.
    z_stream stream{};
    // The minus sign selects raw data without a zlib header, and 15 is the largest window, so
    // streams made with a smaller one also decode.
    if (inflateInit2(&stream, -15) != Z_OK) {
        throw LuxTtsError::tokenizerFailed("cannot decompress lexicon: the decompressor could not start");
    }
    // The cast serves the zlib field type; inflate only reads its input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    std::array<char, 1 << 16> chunk{};
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // The same chunk is reused on each turn, because its contents are appended to out below.
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            // Z_BUF_ERROR means that inflate could make no progress. The message is copied before
            // the stream is ended.
            const std::string reason = status == Z_BUF_ERROR ? "the data ends before the stream does"
                                                             : (stream.msg != nullptr ? stream.msg : "corrupt data");
            inflateEnd(&stream);
            throw LuxTtsError::tokenizerFailed("cannot decompress lexicon: " + reason);
        }
        // Only the filled part is taken: with 5536 bytes of the 65536 still free, 60000 are
        // appended.
        out.append(chunk.data(), chunk.size() - stream.avail_out);
        // With the input used up and room left in the chunk, inflate has nothing more to deliver,
        // so the stream was cut short. A full chunk may still have output waiting, so that case
        // loops again.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            throw LuxTtsError::tokenizerFailed("cannot decompress lexicon: the data ends before the stream does");
        }
    }
    inflateEnd(&stream);
    return out;
}

// Fields at every TAB, empty ones kept in their places.
std::vector<std::string_view> luxTtsFields(std::string_view line) {
    // The views point into line and last no longer than its text. "a", TAB, TAB, "b" gives three
    // fields with an empty middle one, and an empty line gives one empty field.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// Reads a line as word, mid form, then up to six optional variants.
void readLuxTtsLexicon(std::string_view text, LuxTtsG2p::Data& data) {
    // A size hint that saves rehashing, not a limit.
    data.entries.reserve(140000);
    for (const std::string_view line : luxtts_text::lines(text)) {
        const auto fields = luxTtsFields(line);
        // A line without a TAB, blank lines included, is skipped instead of failing the load.
        if (fields.size() < 2) continue;
        LuxTtsG2p::Row row;
        row.mid = std::string(fields[1]);
        // The order here is the column order of the file, from the third field on; changing one
        // means changing the other. With k = 1, field 3 goes to unstr.
        std::optional<std::string>* members[] = {&row.final, &row.unstr, &row.vowel, &row.pause, &row.start, &row.rvar};
        for (std::size_t k = 0; k < std::size(members); ++k) {
            const std::size_t field = k + 2;
            // An empty column and a missing one both leave the variant unset.
            if (field < fields.size() && !fields[field].empty()) *members[k] = std::string(fields[field]);
        }
        // When a word occurs twice, the later line wins. The key is copied because the views end
        // with the inflated text.
        data.entries.insert_or_assign(std::string(fields[0]), std::move(row));
    }
}

// Being noreturn, it lets the checks below go straight on to use the value they tested.
[[noreturn]] void malformedLuxTtsAux() { throw LuxTtsError::tokenizerFailed("malformed G2P aux JSON"); }

// Lenient: a value of the wrong type counts as absent.
std::optional<std::string> luxTtsText(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Strict: one entry that is not a string rejects the whole array.
std::vector<std::string> luxTtsStringArray(const nlohmann::json& value) {
    if (!value.is_array()) malformedLuxTtsAux();
    std::vector<std::string> out;
    for (const auto& item : value) {
        if (!item.is_string()) malformedLuxTtsAux();
        out.push_back(item.get<std::string>());
    }
    return out;
}

void readLuxTtsAux(const std::string& text, LuxTtsG2p::Data& data) {
    const nlohmann::json root = nlohmann::json::parse(text);
    if (!root.is_object()) malformedLuxTtsAux();
    // Checking the four tables up front means the at() calls below find their members.
    for (const char* member : {"phrases", "homographs", "flag_sets", "letters"}) {
        const auto it = root.find(member);
        if (it == root.end() || !it->is_object()) malformedLuxTtsAux();
    }

    for (const auto& [key, value] : root.at("phrases").items()) {
        if (!value.is_object()) malformedLuxTtsAux();
        LuxTtsG2p::PhraseEntry entry;
        entry.mid = luxTtsText(value, "mid");
        entry.midcap = luxTtsText(value, "midcap");
        entry.final = luxTtsText(value, "final");
        entry.vowel = luxTtsText(value, "vowel");
        entry.start = luxTtsText(value, "start");
        entry.startcap = luxTtsText(value, "startcap");
        entry.rvar = luxTtsText(value, "r");
        // Flags are optional. Of them, "$atend" alone has an effect, and other entries are passed
        // over.
        if (const auto flags = value.find("flags"); flags != value.end() && flags->is_array()) {
            for (const auto& flag : *flags) {
                if (flag.is_string() && flag.get<std::string>() == "$atend") entry.atEndOnly = true;
            }
        }
        // Splits the phrase at spaces and skips empty words, so a doubled space does not add to
        // the word count.
        std::size_t start = 0;
        while (start < key.size()) {
            const std::size_t space = key.find(' ', start);
            const std::size_t end = space == std::string::npos ? key.size() : space;
            if (end > start) entry.flagWords.push_back(key.substr(start, end - start));
            start = end + 1;
        }
        // Counted in words, not characters: a three-word phrase raises a maximum of 2 to 3.
        data.maxPhraseLength = std::max(data.maxPhraseLength, static_cast<std::int64_t>(entry.flagWords.size()));
        data.phrases.insert_or_assign(key, std::move(entry));
    }

    for (const auto& [word, forms] : root.at("homographs").items()) {
        if (!forms.is_object()) malformedLuxTtsAux();
        // The table is created even when the word lists no forms.
        auto& table = data.homographs[word];
        for (const auto& [context, pronunciation] : forms.items()) {
            if (!pronunciation.is_string()) malformedLuxTtsAux();
            table[context] = pronunciation.get<std::string>();
        }
    }

    const nlohmann::json& sets = root.at("flag_sets");
    // Validates each set, including those that no fill call below reads, so a malformed extra set
    // also fails the load.
    for (const auto& [name, value] : sets.items()) {
        (void)name;
        (void)luxTtsStringArray(value);
    }
    // A set that is missing leaves its target as it was.
    const auto fill = [&](const char* member, std::unordered_set<std::string>& into) {
        if (const auto it = sets.find(member); it != sets.end()) {
            for (auto& word : luxTtsStringArray(*it)) into.insert(std::move(word));
        }
    };
    fill("verbf", data.verbf);
    fill("verbsf", data.verbsf);
    fill("nounf", data.nounf);
    fill("pastf", data.pastf);
    fill("verbextend", data.verbextend);
    // Two sets are merged into pauseWords.
    fill("pause", data.pauseWords);
    fill("brk", data.pauseWords);
    fill("allcaps", data.allcapsWords);
    std::unordered_set<std::string> abbreviations;
    fill("abbrev", abbreviations);
    // Must follow the allcaps fill: a word listed in both sets is taken out again, and the
    // abbreviations are not kept otherwise.
    for (const auto& word : abbreviations) data.allcapsWords.erase(word);

    for (const auto& [letter, name] : root.at("letters").items()) {
        if (!name.is_string()) malformedLuxTtsAux();
        data.letters[letter] = name.get<std::string>();
    }
}

}  // namespace

// The path is fixed at build time by the macro.
fs::path LuxTtsG2pResources::folder() { return fs::path(TV_LUXTTS_RESOURCE_DIR); }

LuxTtsG2p LuxTtsG2p::loadBundledResources(const fs::path& folder) {
    // With an error code, a path that cannot be examined counts as missing instead of throwing a
    // filesystem error.
    std::error_code error;
    if (!fs::is_regular_file(folder / LuxTtsG2pResources::lexiconFile, error) ||
        !fs::is_regular_file(folder / LuxTtsG2pResources::auxFile, error)) {
        throw LuxTtsError::tokenizerFailed("bundled G2P resources missing");
    }
    return parseResources(folder / LuxTtsG2pResources::lexiconFile, folder / LuxTtsG2pResources::auxFile);
}

LuxTtsG2p LuxTtsG2p::parseResources(const fs::path& lexicon, const fs::path& aux) {
    auto data = std::make_shared<Data>();
    const std::string inflated = inflateLuxTtsLexicon(readWholeLuxTtsFile(lexicon));
    // Checked once on the whole text, before it is split into rows.
    if (!luxtts_text::isValidUtf8(inflated)) throw LuxTtsError::tokenizerFailed("lexicon is not UTF-8");
    readLuxTtsLexicon(inflated, *data);
    readLuxTtsAux(readWholeLuxTtsFile(aux), *data);
    return LuxTtsG2p(std::move(data));
}

}  // namespace ombrisonic
