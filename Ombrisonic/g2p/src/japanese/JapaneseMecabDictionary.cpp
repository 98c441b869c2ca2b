/*
 * Reads a compiled MeCab dictionary from four memory-mapped files: words from sys.dic and unk.dic,
 * character classes from char.bin and connection costs from matrix.bin. Each file's sizes are
 * validated before offsets are derived from them, and the accessors then decode fields straight
 * from the mapped bytes. lookup walks the trie to find entries, and features turns a feature
 * offset into text. Both lexicons must share the matrix's context sizes, since their ids index it.
 */
#include "ombrisonic/g2p/japanese/JapaneseMecabDictionary.h"

#include "ombrisonic/g2p/KokoroAneError.h"

#include <unicode/unistr.h>

#include <cstring>

namespace ombrisonic {

namespace {

constexpr std::int64_t mecabHeaderSize = 72;

// Assembles little-endian bytes by shifting, so host byte order and alignment do not matter. A
// read past the end gives 0, which the validators reject for sizes and counts.
std::uint32_t mecabU32(std::span<const std::uint8_t> data, std::size_t at) {
    if (at + 4 > data.size()) return 0;
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data[at + 2]) << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

std::uint16_t mecabU16(std::span<const std::uint8_t> data, std::size_t at) {
    if (at + 2 > data.size()) return 0;
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::string mecabDecodedText(std::span<const std::uint8_t> bytes) {
    // Invalid sequences read as U+FFFD.
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<int32_t>(bytes.size())))
        .toUTF8String(out);
    return out;
}

[[noreturn]] void mecabFail(const std::string& message) { throw KokoroAneError::modelNotLoaded(message); }

void validateMecabLexicon(std::span<const std::uint8_t> data, const std::string& name) {
    if (data.size() < static_cast<std::size_t>(mecabHeaderSize)) mecabFail("MeCab dictionary " + name + " is truncated");
    const std::uint32_t version = mecabU32(data, 4);
    if (version != 102) {
        mecabFail("MeCab dictionary " + name + " has version " + std::to_string(version) + ", expected 102");
    }
    const std::uint32_t entries = mecabU32(data, 12);
    const std::uint32_t left = mecabU32(data, 16);
    const std::uint32_t right = mecabU32(data, 20);
    const std::uint32_t darts = mecabU32(data, 24);
    const std::uint32_t tokens = mecabU32(data, 28);
    const std::uint32_t features = mecabU32(data, 32);
    // Trie units take 8 bytes and tokens 16, so these sections must be whole multiples; the counts
    // are later found by plain division.
    if (entries == 0 || left == 0 || right == 0 || darts == 0 || tokens == 0 || features == 0 || darts % 8 != 0 ||
        tokens % 16 != 0) {
        mecabFail("MeCab dictionary " + name + " has an empty section");
    }
    // Summed in 64 bits because the 32-bit sizes together can exceed 32 bits. The match is exact:
    // sections of 16, 32 and 10 bytes need a file of 130.
    const std::uint64_t size = static_cast<std::uint64_t>(mecabHeaderSize) + darts + tokens + features;
    if (size != data.size()) {
        mecabFail("MeCab dictionary " + name + " is " + std::to_string(data.size()) + " bytes, header implies " +
                  std::to_string(size));
    }
}

void validateMecabCharBin(std::span<const std::uint8_t> data) {
    if (data.size() < 4) mecabFail("MeCab char.bin is truncated");
    const std::uint32_t count = mecabU32(data, 0);
    // The layout is a 4-byte count, 32 bytes per name and 65535 map entries of 4 bytes. 4 + 262140
    // makes the constant, so two categories need 262208 bytes.
    if (count == 0 || static_cast<std::uint64_t>(count) * 32 + 262144 != data.size()) {
        mecabFail("MeCab char.bin is " + std::to_string(data.size()) + " bytes with " + std::to_string(count) +
                  " categories");
    }
}

void validateMecabMatrix(std::span<const std::uint8_t> data) {
    if (data.size() < 4) mecabFail("MeCab matrix.bin is truncated");
    const std::uint16_t left = mecabU16(data, 0);
    const std::uint16_t right = mecabU16(data, 2);
    // One 2-byte cost per context pair follows a 4-byte header, so 2×3 contexts need 16 bytes.
    if (left == 0 || right == 0 || static_cast<std::uint64_t>(left) * right * 2 + 4 != data.size()) {
        mecabFail("MeCab matrix.bin is " + std::to_string(data.size()) + " bytes for " + std::to_string(left) +
                  "\u00D7" + std::to_string(right) + " contexts");
    }
}

}  // namespace

JapaneseMecabDictionary::Lexicon::Lexicon(const std::filesystem::path& url) : data_(MappedData::mapFile(url)) {
    const auto bytes = data_->bytes();
    validateMecabLexicon(bytes, url.filename().string());
    leftSize_ = mecabU32(bytes, 16);
    rightSize_ = mecabU32(bytes, 20);
    const std::int64_t darts = mecabU32(bytes, 24);
    const std::int64_t tokens = mecabU32(bytes, 28);
    dartsUnits_ = darts / 8;
    tokensOffset_ = mecabHeaderSize + darts;
    tokenCount_ = tokens / 16;
    featuresOffset_ = tokensOffset_ + tokens;
    featuresLength_ = mecabU32(bytes, 32);
}

JapaneseMecabDictionary::Lexicon::Unit JapaneseMecabDictionary::Lexicon::unit(std::int64_t index) const {
    const auto at = static_cast<std::size_t>(mecabHeaderSize + 8 * index);
    const auto bytes = data_->bytes();
    return {static_cast<std::int32_t>(mecabU32(bytes, at)), mecabU32(bytes, at + 4)};
}

// Decodes a 16-byte record from offsets 0, 2, 6 and 8, the third as a signed value. The matched
// length is not read from the record, so the caller supplies it.
JapaneseMecabDictionary::Entry JapaneseMecabDictionary::Lexicon::token(std::int64_t index, std::int64_t length) const {
    const auto bytes = data_->bytes();
    const auto at = static_cast<std::size_t>(tokensOffset_ + 16 * index);
    return {length, mecabU16(bytes, at), mecabU16(bytes, at + 2), static_cast<std::int16_t>(mecabU16(bytes, at + 6)),
            mecabU32(bytes, at + 8)};
}

// Collects the entries for each prefix of the bytes from start to end, shortest first. From state
// b, byte c leads to unit b + c + 1, which is a child only if its check equals b. The walk stops
// at the first byte without a child and keeps what it has found. In the parameters, end comes
// before start.
std::vector<JapaneseMecabDictionary::Entry> JapaneseMecabDictionary::Lexicon::lookup(
    std::span<const std::uint8_t> bytes, std::size_t end, std::size_t start) const {
    std::vector<Entry> entries;
    const std::int64_t n = dartsUnits_;
    if (n <= 0) return entries;
    end = std::min(end, bytes.size());
    // All trie arithmetic in 64 bits: a corrupt base can neither overflow nor index outside the file.
    const auto leafAt = [&](std::int64_t b, std::int64_t length) {
        if (b < 0 || b >= n) return;
        const Unit leaf = unit(b);
        // The leaf of state b sits at index b itself, the slot that the + 1 in the child index
        // leaves free, and is marked by a negative base.
        if (leaf.check != b || leaf.base >= 0) return;
        // The base packs a token range: -515 gives 514, whose low byte is the count 2 and whose
        // upper part is the first token 2, meaning tokens 2 and 3.
        const std::int64_t value = -leaf.base - 1;
        const std::int64_t count = value & 0xFF;
        const std::int64_t first = value >> 8;
        for (std::int64_t j = 0; j < count; ++j) {
            if (first + j < tokenCount_) entries.push_back(token(first + j, length));
        }
    };
    std::int64_t b = unit(0).base;
    std::size_t i = start;
    for (; i < end; ++i) {
        leafAt(b, static_cast<std::int64_t>(i - start));
        const std::int64_t c = bytes[i];
        const std::int64_t p = b + c + 1;
        if (p < 0 || p >= n) return entries;
        const Unit next = unit(p);
        if (next.check != b) return entries;
        b = next.base;
    }
    // The loop checks a state before consuming the next byte, so the state reached by the last
    // byte is checked here.
    leafAt(b, static_cast<std::int64_t>(end - start));
    return entries;
}

std::vector<JapaneseMecabDictionary::Entry> JapaneseMecabDictionary::Lexicon::exactMatch(
    std::span<const std::uint8_t> key) const {
    auto entries = lookup(key, key.size(), 0);
    std::erase_if(entries, [&](const Entry& e) { return e.byteLength != static_cast<std::int64_t>(key.size()); });
    return entries;
}

// Returns the first three comma-separated fields, with "*" read as empty: "a,*,c,d" gives "a", an
// empty string and "c". An offset outside the section gives three empty strings, and a shorter
// text leaves the remaining fields empty.
std::array<std::string, 3> JapaneseMecabDictionary::Lexicon::features(std::int64_t featureOffset) const {
    std::array<std::string, 3> fields;
    if (featureOffset < 0 || featureOffset >= featuresLength_) return fields;
    const auto section = data_->bytes().subspan(static_cast<std::size_t>(featuresOffset_),
                                                static_cast<std::size_t>(featuresLength_));
    const auto from = section.subspan(static_cast<std::size_t>(featureOffset));
    const void* nul = std::memchr(from.data(), 0, from.size());
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - from.data())
                                   : from.size();
    const std::string text = mecabDecodedText(from.first(length));
    std::size_t field = 0;
    std::size_t begin = 0;
    while (field < 3) {
        const std::size_t comma = text.find(',', begin);
        std::string value = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        fields[field++] = value == "*" ? std::string() : std::move(value);
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return fields;
}

JapaneseMecabDictionary::JapaneseMecabDictionary(const std::filesystem::path& directory)
    : system_(directory / "sys.dic"), unknown_(directory / "unk.dic") {
    charData_ = MappedData::mapFile(directory / "char.bin");
    const auto chars = charData_->bytes();
    validateMecabCharBin(chars);
    const std::uint32_t count = mecabU32(chars, 0);
    categoryNames_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto raw = chars.subspan(4 + 32 * static_cast<std::size_t>(i), 32);
        const void* nul = std::memchr(raw.data(), 0, raw.size());
        // A name that fills all 32 bytes has no NUL, so the full width is its length.
        const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - raw.data()) : 32;
        categoryNames_.push_back(mecabDecodedText(raw.first(length)));
    }
    charMapOffset_ = 4 + 32 * static_cast<std::int64_t>(count);

    matrix_ = MappedData::mapFile(directory / "matrix.bin");
    validateMecabMatrix(matrix_->bytes());
    leftSize_ = mecabU16(matrix_->bytes(), 0);
    rightSize_ = mecabU16(matrix_->bytes(), 2);
    for (const Lexicon* lexicon : {&system_, &unknown_}) {
        // With differing sizes, context ids from a lexicon would pick the wrong matrix cells.
        if (lexicon->leftSize() != leftSize_ || lexicon->rightSize() != rightSize_) {
            mecabFail("MeCab dictionary contexts " + std::to_string(lexicon->leftSize()) + "\u00D7" +
                      std::to_string(lexicon->rightSize()) + " do not match matrix.bin " + std::to_string(leftSize_) +
                      "\u00D7" + std::to_string(rightSize_));
        }
    }
}

// Applies the checks used when loading to a single file, chosen by name and not by url. Context
// sizes are not compared across files here.
void JapaneseMecabDictionary::validateAssetFile(const std::string& name, const std::filesystem::path& url) {
    const auto data = MappedData::mapFile(url);
    const auto bytes = data->bytes();
    if (name == "sys.dic" || name == "unk.dic") {
        validateMecabLexicon(bytes, name);
    } else if (name == "char.bin") {
        validateMecabCharBin(bytes);
    } else if (name == "matrix.bin") {
        validateMecabMatrix(bytes);
    } else if (bytes.empty()) {
        mecabFail("Japanese G2P asset " + name + " is empty");
    }
}

JapaneseMecabDictionary::CharInfo JapaneseMecabDictionary::charInfo(char32_t scalar) const {
    // The map ends at U+FFFE, so higher scalars share entry 0.
    const std::int64_t index = scalar < 0xFFFF ? static_cast<std::int64_t>(scalar) : 0;
    const std::uint32_t entry = mecabU32(charData_->bytes(), static_cast<std::size_t>(charMapOffset_ + 4 * index));
    // Unpacks 18, 8 and 4 bits and then two flags, from the low end up: 0x40040001 gives 1, 1, 0,
    // true and false.
    return {entry & 0x3FFFFu, (entry >> 18) & 0xFF, (entry >> 26) & 0xF, ((entry >> 30) & 1) != 0,
            ((entry >> 31) & 1) != 0};
}

std::int64_t JapaneseMecabDictionary::connectionCost(std::int64_t rightID, std::int64_t leftID) const {
    if (rightID < 0 || leftID < 0 || rightID >= leftSize_ || leftID >= rightSize_) return 0;
    // Costs for one leftID lie together with leftSize_ as the stride, which is why rightID is
    // bounded by leftSize_. With leftSize_ 3, rightID 1 and leftID 2 select cell 7, at byte 18.
    const auto at = static_cast<std::size_t>(4 + 2 * (rightID + leftSize_ * leftID));
    return static_cast<std::int16_t>(mecabU16(matrix_->bytes(), at));
}

}  // namespace ombrisonic
