/*
 * Maps the engine's settings, voice names and JSON files to plain values and back. Both JSON
 * decoders parse the text into a tree, then take keys out through shared helpers that throw
 * std::runtime_error with the key or place at fault; the encoders write the same keys back in a
 * fixed order. Loading a voice style joins these steps: read the file, decode it, compare its
 * declared shapes with the constants, then flatten the nested numbers. The name tables and
 * language lists are constant after their first use, so calls share no changing state.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3Types.h"

#include <nlohmann/json.hpp>
#include <unicode/unistr.h>

#include <fstream>
#include <sstream>

namespace ombrisonic {

namespace {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;

// The result refers into object, so the parsed root must outlive it. The where text is used for
// error messages alone.
const Json& supertonic3Member(const Json& object, const char* key, const std::string& where) {
    if (!object.is_object()) throw std::runtime_error(where + " is not an object");
    const auto it = object.find(key);
    if (it == object.end()) throw std::runtime_error("missing key \"" + std::string(key) + "\" in " + where);
    return *it;
}

std::int64_t supertonic3Integer(const Json& object, const char* key, const std::string& where) {
    const Json& value = supertonic3Member(object, key, where);
    // The parser stores a non-negative literal as unsigned, so that case comes first:
    // 9223372036854775808 is one above INT64_MAX and would turn negative in a plain signed read. A
    // literal such as 1.0 is stored as a float and fails the integer test below.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            throw std::runtime_error("\"" + std::string(key) + "\" is out of range");
        }
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (!value.is_number_integer()) throw std::runtime_error("\"" + std::string(key) + "\" is not an integer");
    return value.get<std::int64_t>();
}

Supertonic3VoiceStyleData::Component supertonic3Component(const Json& root, const char* key) {
    const Json& json = supertonic3Member(root, key, "the voice style");
    const std::string where = "\"" + std::string(key) + "\"";
    Supertonic3VoiceStyleData::Component component;
    const Json& data = supertonic3Member(json, "data", where);
    if (!data.is_array()) throw std::runtime_error(where + ".data is not an array");
    component.data.reserve(data.size());
    for (const auto& outer : data) {
        if (!outer.is_array()) throw std::runtime_error(where + ".data is not nested three levels deep");
        // The reference stays valid through the inner loops because component.data grows again
        // only at the next outer step. The same holds for row within rows.
        auto& rows = component.data.emplace_back();
        rows.reserve(outer.size());
        for (const auto& middle : outer) {
            if (!middle.is_array()) throw std::runtime_error(where + ".data is not nested three levels deep");
            auto& row = rows.emplace_back();
            row.reserve(middle.size());
            for (const auto& value : middle) {
                if (!value.is_number()) throw std::runtime_error(where + ".data holds a value that is not a number");
                row.push_back(value.get<float>());
            }
        }
    }
    const Json& dims = supertonic3Member(json, "dims", where);
    if (!dims.is_array()) throw std::runtime_error(where + ".dims is not an array");
    for (const auto& dim : dims) {
        if (!dim.is_number_integer()) throw std::runtime_error(where + ".dims holds a value that is not an integer");
        component.dims.push_back(dim.get<std::int64_t>());
    }
    const Json& type = supertonic3Member(json, "type", where);
    if (!type.is_string()) throw std::runtime_error(where + ".type is not a string");
    component.type = type.get<std::string>();
    return component;
}

Ordered supertonic3EncodeComponent(const Supertonic3VoiceStyleData::Component& component) {
    Ordered json = Ordered::object();
    json["data"] = component.data;
    json["dims"] = component.dims;
    json["type"] = component.type;
    return json;
}

// Lays the values out in row-major order, last index fastest: {{{1, 2}, {3, 4}}} becomes 1, 2, 3,
// 4. The reserve argument is a capacity hint and does not affect the result.
std::vector<float> supertonic3Flatten(const Supertonic3VoiceStyleData::Component& component, std::size_t reserve) {
    std::vector<float> values;
    values.reserve(reserve);
    for (const auto& outer : component.data) {
        for (const auto& middle : outer) values.insert(values.end(), middle.begin(), middle.end());
    }
    return values;
}

}  // namespace

std::string Supertonic3Quantizations::rawValue(Supertonic3Quantization quantization) {
    switch (quantization) {
        case Supertonic3Quantization::int8: return "int8";
        case Supertonic3Quantization::int6: return "int6";
        case Supertonic3Quantization::int4: return "int4";
    }
    // Reached only for a value outside the enumerators. With no default label above, a compiler
    // can warn when a new enumerator lacks a case.
    return "int6";
}

// Inverts rawValue by trying each listed case, so a new quantization must be added to allCases as
// well as to the switch. The match is exact and case-sensitive.
std::optional<Supertonic3Quantization> Supertonic3Quantizations::fromRawValue(std::string_view raw) {
    for (const auto q : allCases) {
        if (rawValue(q) == raw) return q;
    }
    return std::nullopt;
}

// Joins a prefix for the kind to the quantization name, for example "dyn-int4" or "ane-int6". The
// fp16Dynamic kind has no such name, whatever its quantization field holds.
std::optional<std::string> Supertonic3VectorEstimator::variantName() const {
    switch (kind) {
        case Kind::dynamic: return "dyn-" + Supertonic3Quantizations::rawValue(quantization);
        case Kind::aneBucketed: return "ane-" + Supertonic3Quantizations::rawValue(quantization);
        case Kind::fp16Dynamic: return std::nullopt;
    }
    return std::nullopt;
}

const std::vector<std::string>& Supertonic3Constants::availableLanguages() {
    static const std::vector<std::string> languages{"en", "ko", "ja", "ar", "bg", "cs", "da", "de", "el", "es", "et",
                                                    "fi", "fr", "hi", "hr", "hu", "id", "it", "lt", "lv", "nl", "pl",
                                                    "pt", "ro", "ru", "sk", "sl", "sv", "tr", "uk", "vi", "na"};
    return languages;
}

const std::set<std::string>& Supertonic3Constants::cjkLanguages() {
    static const std::set<std::string> languages{"ko", "ja"};
    return languages;
}

// Exact comparison: "en" is found, "EN" is not.
bool Supertonic3Constants::isAvailableLanguage(std::string_view code) {
    for (const auto& language : availableLanguages()) {
        if (language == code) return true;
    }
    return false;
}

std::int64_t Supertonic3Constants::defaultMaxChunkLength(std::string_view language,
                                                         const Supertonic3VectorEstimator& estimator) {
    // Language is tested before the estimator, so "ko" gets the CJK limit even with int4. The set
    // holds std::string keys, hence the temporary string for the lookup.
    if (cjkLanguages().contains(std::string(language))) return maxChunkLengthCJK;
    // The quantization field counts only when the kind is not fp16Dynamic. For "en", dynamic with
    // int4 gives the Latin limit, while fp16Dynamic with int4 gives the long one. A code that is
    // in no list is treated like "en".
    if (estimator.kind != Supertonic3VectorEstimator::Kind::fp16Dynamic &&
        estimator.quantization == Supertonic3Quantization::int4) {
        return maxChunkLengthLatin;
    }
    return maxChunkLengthLatinLong;
}

// Malformed JSON throws from the parser, and a missing or mistyped key throws from the helpers.
// Other keys are ignored.
Supertonic3Config Supertonic3Config::decode(std::string_view text) {
    const Json root = Json::parse(text.begin(), text.end());
    if (!root.is_object()) throw std::runtime_error("tts.json is not an object");
    const Json& ae = supertonic3Member(root, "ae", "tts.json");
    const Json& ttl = supertonic3Member(root, "ttl", "tts.json");
    Supertonic3Config config;
    config.ae.sampleRate = supertonic3Integer(ae, "sample_rate", "\"ae\"");
    config.ae.baseChunkSize = supertonic3Integer(ae, "base_chunk_size", "\"ae\"");
    config.ttl.chunkCompressFactor = supertonic3Integer(ttl, "chunk_compress_factor", "\"ttl\"");
    config.ttl.latentDim = supertonic3Integer(ttl, "latent_dim", "\"ttl\"");
    // The synthesizer divides by and allocates from these: each must be a sane size.
    for (const std::int64_t value :
         {config.ae.sampleRate, config.ae.baseChunkSize, config.ttl.chunkCompressFactor, config.ttl.latentDim}) {
        // Accepts 1 to 2147483647. The upper bound also means that the product of two of these
        // sizes fits in 64 bits.
        if (value < 1 || value > INT32_MAX) throw std::runtime_error("a size in tts.json is out of range");
    }
    return config;
}

std::string Supertonic3Config::encode() const {
    // The ordered type keeps insertion order, where plain json would sort the keys and put
    // "base_chunk_size" before "sample_rate". Indexing a missing key creates the nested object.
    Ordered root = Ordered::object();
    root["ae"]["sample_rate"] = ae.sampleRate;
    root["ae"]["base_chunk_size"] = ae.baseChunkSize;
    root["ttl"]["chunk_compress_factor"] = ttl.chunkCompressFactor;
    root["ttl"]["latent_dim"] = ttl.latentDim;
    return root.dump();
}

std::string Supertonic3Voices::rawValue(Supertonic3Voice voice) {
    // The enumerator's value is the index, so the order here must match the enum's, and the value
    // must lie in 0 to 9.
    static constexpr std::array<const char*, 10> names{"F1", "F2", "F3", "F4", "F5", "M1", "M2", "M3", "M4", "M5"};
    return names[static_cast<std::size_t>(voice)];
}

std::string Supertonic3Voices::fileName(Supertonic3Voice voice) { return "voice_styles/" + rawValue(voice) + ".json"; }

std::optional<Supertonic3Voice> Supertonic3Voices::fromRawValue(std::string_view raw) {
    for (const auto voice : allCases) {
        if (rawValue(voice) == raw) return voice;
    }
    return std::nullopt;
}

// Upper-cases before the exact lookup, so "f1" finds the same voice as "F1". Spaces are not
// trimmed: "f1 " gives no voice.
std::optional<Supertonic3Voice> Supertonic3Voices::fromName(std::string_view name) {
    std::string upper;
    icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())))
        .toUpper()
        .toUTF8String(upper);
    return fromRawValue(upper);
}

Supertonic3VoiceStyleData Supertonic3VoiceStyleData::decode(std::string_view text) {
    const Json root = Json::parse(text.begin(), text.end());
    if (!root.is_object()) throw std::runtime_error("the voice style is not an object");
    // Both components are required. Braced initializers run left to right, so when both are bad
    // the error is about "style_ttl".
    return {supertonic3Component(root, "style_ttl"), supertonic3Component(root, "style_dp")};
}

std::string Supertonic3VoiceStyleData::encode() const {
    Ordered root = Ordered::object();
    root["style_ttl"] = supertonic3EncodeComponent(styleTtl);
    root["style_dp"] = supertonic3EncodeComponent(styleDp);
    return root.dump();
}

// A file that cannot be read or decoded gives voiceStyleLoadFailed with the path; a decoded file
// with other dimensions gives voiceStyleShapeMismatch.
Supertonic3VoiceStyle Supertonic3VoiceStyle::load(const std::filesystem::path& file) {
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream buffer;
        // An empty file sets the fail bit on buffer, not on in, so it gets past the check below
        // and is reported as a decode error instead.
        if (in) buffer << in.rdbuf();
        if (!in || in.bad()) {
            throw Supertonic3Error::voiceStyleLoadFailed(file.string(), "cannot read the file");
        }
        bytes = std::move(buffer).str();
    }
    Supertonic3VoiceStyleData data;
    try {
        data = Supertonic3VoiceStyleData::decode(bytes);
    } catch (const std::exception& e) {
        throw Supertonic3Error::voiceStyleLoadFailed(file.string(), std::string("decode: ") + e.what());
    }
    namespace K = Supertonic3Constants;
    // The shapes are checked outside the try block, so a mismatch keeps its own error type instead
    // of being wrapped as a decode failure. The leading 1 is why the element counts reserved below
    // are tokens times dim.
    const std::vector<std::int64_t> ttlExpected{1, K::ttlStyleTokens, K::ttlStyleDim};
    const std::vector<std::int64_t> dpExpected{1, K::dpStyleTokens, K::dpStyleDim};
    if (data.styleTtl.dims != ttlExpected) {
        throw Supertonic3Error::voiceStyleShapeMismatch("style_ttl", ttlExpected, data.styleTtl.dims);
    }
    if (data.styleDp.dims != dpExpected) {
        throw Supertonic3Error::voiceStyleShapeMismatch("style_dp", dpExpected, data.styleDp.dims);
    }
    Supertonic3VoiceStyle style;
    // The name comes from the path, not from the JSON: "voice_styles/F1.json" gives "F1".
    style.name = file.stem().string();
    style.ttlValues = supertonic3Flatten(data.styleTtl, static_cast<std::size_t>(K::ttlStyleTokens * K::ttlStyleDim));
    style.ttlDims = std::move(data.styleTtl.dims);
    style.dpValues = supertonic3Flatten(data.styleDp, static_cast<std::size_t>(K::dpStyleTokens * K::dpStyleDim));
    style.dpDims = std::move(data.styleDp.dims);
    return style;
}

}  // namespace ombrisonic
