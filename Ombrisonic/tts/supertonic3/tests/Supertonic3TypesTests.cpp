/*
 * Pins down the value types of the Supertonic3 speech backend: chunk limits, estimator variants,
 * voices, the JSON config, error texts and voice style loading. Table-driven cases compare exact
 * results, while the style tests write JSON to a scratch directory and read it back through the
 * real loader. Faults are made by altering a valid style from the shared test support, so a
 * failure can be traced to the one altered part. The last test damages whole files and checks
 * which exceptions come out.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3Types.h"

#include "Supertonic3TestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using supertonic3test::errorOf;
using supertonic3test::validStyleJson;
using supertonic3test::writeText;
using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;

// The limit depends on language and estimator together: English gets 70 with the bucketed int4
// estimator but 110 with the default one. Language codes are matched as written, so "JA" is
// treated like the unknown "xx" and gets 110, not the 57 of the Japanese row.
TEST(Supertonic3TypesTest, DefaultMaxChunkLength) {
    const struct {
        const char* language;
        VE estimator;
        std::int64_t limit;
    } rows[] = {
        {"ja", VE::aneBucketed(Q::int4), 57}, {"ko", VE::fp16Dynamic(), 57},
        {"en", VE::aneBucketed(Q::int4), 70}, {"zh", VE::dynamic(Q::int4), 70},
        {"en", VE::defaultValue(), 110},      {"en", VE::fp16Dynamic(), 110},
        {"JA", VE::dynamic(Q::int8), 110},    {"xx", VE::dynamic(Q::int6), 110},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Supertonic3Constants::defaultMaxChunkLength(row.language, row.estimator), row.limit) << row.language;
    }
}

// Equality covers both the kind of estimator and its quantization: dynamic int8 differs from
// dynamic int4 and also from bucketed int8. The fp16 estimator has no variant name, so callers
// must handle an empty optional. Raw quantization names are case-sensitive.
TEST(Supertonic3TypesTest, EstimatorVariantNamesAndEquality) {
    EXPECT_EQ(VE::defaultValue().variantName(), "ane-int6");
    EXPECT_EQ(VE::dynamic(Q::int8).variantName(), "dyn-int8");
    EXPECT_EQ(VE::fp16Dynamic().variantName(), std::nullopt);
    EXPECT_EQ(VE::dynamic(Q::int8), VE::dynamic(Q::int8));
    EXPECT_NE(VE::dynamic(Q::int8), VE::dynamic(Q::int4));
    EXPECT_NE(VE::dynamic(Q::int8), VE::aneBucketed(Q::int8));
    EXPECT_EQ(Supertonic3Quantizations::fromRawValue("int4"), Q::int4);
    EXPECT_EQ(Supertonic3Quantizations::fromRawValue("INT4"), std::nullopt);
}

// fromName accepts either case, while fromRawValue wants the exact upper-case spelling, so "f3" is
// found by the first and refused by the second. Unknown and empty names give an empty optional
// rather than the default voice.
TEST(Supertonic3TypesTest, Voices) {
    EXPECT_EQ(Supertonic3Voices::fileName(Supertonic3Voices::defaultVoice), "voice_styles/M1.json");
    EXPECT_EQ(Supertonic3Voices::fromName("f3"), Supertonic3Voice::f3);
    EXPECT_EQ(Supertonic3Voices::fromName("M3"), Supertonic3Voice::m3);
    EXPECT_EQ(Supertonic3Voices::fromRawValue("f3"), std::nullopt);
    EXPECT_EQ(Supertonic3Voices::fromName("X1"), std::nullopt);
    EXPECT_EQ(Supertonic3Voices::fromName(""), std::nullopt);
    EXPECT_EQ(Supertonic3Voices::rawValue(Supertonic3Voices::allCases.back()), "M5");
}

// Unknown keys such as "x" and "extra" are ignored and the order of keys in the input doesn't
// matter.
TEST(Supertonic3TypesTest, ConfigDecodesRequiredIntegerKeys) {
    const auto config = Supertonic3Config::decode(
        R"({"ttl":{"latent_dim":2,"chunk_compress_factor":3,"x":1},"ae":{"base_chunk_size":4,"sample_rate":800},"extra":[]})");
    EXPECT_EQ(config.ae.sampleRate, 800);
    EXPECT_EQ(config.ae.baseChunkSize, 4);
    EXPECT_EQ(config.ttl.chunkCompressFactor, 3);
    EXPECT_EQ(config.ttl.latentDim, 2);
    // The encoded text is compared byte for byte, so key order and the absence of blanks are part
    // of the contract.
    EXPECT_EQ(Supertonic3Config::defaults().encode(),
              R"({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})");
    EXPECT_EQ(Supertonic3Config::decode(config.encode()), config);

    // In order: a missing key, a fractional number, a number given as a string, sections of the
    // wrong type or without keys, a top level that is no object, and cut-off text. Neither 800.5
    // nor "800" may be converted quietly to 800.
    for (const char* bad : {R"({"ae":{"sample_rate":800},"ttl":{"chunk_compress_factor":3,"latent_dim":2}})",
                            R"({"ae":{"sample_rate":800.5,"base_chunk_size":4},"ttl":{"chunk_compress_factor":3,"latent_dim":2}})",
                            R"({"ae":{"sample_rate":"800","base_chunk_size":4},"ttl":{"chunk_compress_factor":3,"latent_dim":2}})",
                            R"({"ae":[],"ttl":{}})", R"([1])", R"({"ae":{"sample_rate":80)"}) {
        EXPECT_ANY_THROW(Supertonic3Config::decode(bad)) << bad;
    }
}

// Messages are compared in full, so rewording one, or reordering the language list, means changing
// this table too. textTooLong takes the actual length first and the limit second.
TEST(Supertonic3TypesTest, ErrorMessages) {
    const std::pair<Supertonic3Error, std::string> rows[] = {
        {Supertonic3Error::modelFileNotFound("Vocoder.mlmodelc"), "Supertonic3 model file not found: Vocoder.mlmodelc"},
        {Supertonic3Error::corruptedModel("a", "b"), "Supertonic3 model appears corrupted: a (b)"},
        {Supertonic3Error::downloadFailed("x"), "Supertonic3 download failed: x"},
        {Supertonic3Error::voiceStyleLoadFailed("/p", "u"), "Supertonic3 voice style load failed at /p: u"},
        {Supertonic3Error::unicodeIndexerLoadFailed("t"), "Supertonic3 unicode_indexer.json load failed: t"},
        {Supertonic3Error::configLoadFailed("t"), "Supertonic3 tts.json load failed: t"},
        {Supertonic3Error::textTooLong(12, 10), "Supertonic3 input chunk has 12 chars; max chunk length is 10."},
        {Supertonic3Error::inferenceFailed("vocoder", "u"), "Supertonic3 vocoder inference failed: u"},
        {Supertonic3Error::invalidTensorShape("s", "e", "g"), "Supertonic3 s tensor shape mismatch: expected e, got g"},
        {Supertonic3Error::notInitialized(), "Supertonic3 manager has not been initialized. Call initialize() first."},
        {Supertonic3Error::emptyText(), "Supertonic3 received empty text after normalization."},
        {Supertonic3Error::unsupportedLanguage("xx"),
         "Supertonic3 unsupported language 'xx'. Available: en, ko, ja, ar, bg, cs, da, de, el, es, et, fi, fr, hi, "
         "hr, hu, id, it, lt, lv, nl, pl, pt, ro, ru, sk, sl, sv, tr, uk, vi, na"},
    };
    for (const auto& [error, message] : rows) EXPECT_EQ(error.errorDescription(), message);
}

// The style's name comes from the file name without its extension, here "M1".
TEST(Supertonic3TypesTest, VoiceStyleLoads) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "deep" / "M1.json";
    writeText(file, validStyleJson().dump());
    const auto style = Supertonic3VoiceStyle::load(file);
    EXPECT_EQ(style.name, "M1");
    // The assertion ends the test on a wrong size, before the indexing below could read out of
    // bounds.
    ASSERT_EQ(style.ttlValues.size(), 12800u);
    // Nested data is flattened row by row: with rows of 256 values, index 257 is row 1, column 1.
    EXPECT_EQ(style.ttlValues[257], 257.0f);
    EXPECT_EQ(style.ttlDims, (std::vector<std::int64_t>{1, 50, 256}));
    ASSERT_EQ(style.dpValues.size(), 128u);
    EXPECT_EQ(style.dpValues[127], 127.5f);
}

TEST(Supertonic3TypesTest, VoiceStyleFaults) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "F2.json";
    const auto valid = validStyleJson();
    // Copies the valid style before replacing one entry, so faults don't pile up from row to row.
    const auto with = [&](const char* component, const char* key, const nlohmann::json& value) {
        auto json = valid;
        json[component][key] = value;
        return json.dump();
    };
    auto noType = valid;
    noType["style_dp"].erase("type");
    auto short3 = valid;
    // Drops the first of the 50 rows and leaves the dims untouched.
    short3["style_ttl"]["data"][0].erase(0);
    const struct {
        std::string text;
        Supertonic3Error::Case errorCase;
        // Empty when only the start of the message is fixed, because the decoder's own detail
        // follows it.
        std::string message;
    } rows[] = {
        {with("style_ttl", "dims", {50, 256}), Supertonic3Error::Case::voiceStyleShapeMismatch,
         "Supertonic3 voice style style_ttl shape mismatch: expected [1, 50, 256], got [50, 256]"},
        {with("style_dp", "dims", {1, 8, 17}), Supertonic3Error::Case::voiceStyleShapeMismatch,
         "Supertonic3 voice style style_dp shape mismatch: expected [1, 8, 16], got [1, 8, 17]"},
        {noType.dump(), Supertonic3Error::Case::voiceStyleLoadFailed, ""},
        {with("style_ttl", "data", {1, 2}), Supertonic3Error::Case::voiceStyleLoadFailed, ""},
        {with("style_ttl", "dims", {1.5, 50, 256}), Supertonic3Error::Case::voiceStyleLoadFailed, ""},
        {"{}", Supertonic3Error::Case::voiceStyleLoadFailed, ""},
        {"", Supertonic3Error::Case::voiceStyleLoadFailed, ""},
    };
    for (const auto& row : rows) {
        writeText(file, row.text);
        const auto error = errorOf([&] { Supertonic3VoiceStyle::load(file); });
        EXPECT_EQ(error.errorCase(), row.errorCase) << row.text.substr(0, 80);
        if (!row.message.empty()) {
            EXPECT_EQ(error.errorDescription(), row.message);
        } else {
            // rfind with position 0 can match only at the very start, which makes this a prefix
            // test.
            EXPECT_EQ(error.errorDescription().rfind("Supertonic3 voice style load failed at " + file.string() + ": decode: ", 0), 0u)
                << error.errorDescription();
        }
    }
    // Both wrong: style_ttl is reported.
    auto both = valid;
    both["style_ttl"]["dims"] = {1};
    both["style_dp"]["dims"] = {1};
    writeText(file, both.dump());
    EXPECT_EQ(errorOf([&] { Supertonic3VoiceStyle::load(file); }).subject(), "style_ttl");
    // Fewer values than the dims: loads; tensor making refuses it later.
    writeText(file, short3.dump());
    // One row of 256 values is gone: 12800 - 256 = 12544.
    EXPECT_EQ(Supertonic3VoiceStyle::load(file).ttlValues.size(), 12800u - 256u);
    // Unreadable.
    const auto missing = errorOf([&] { Supertonic3VoiceStyle::load(scratch / "none.json"); });
    EXPECT_EQ(missing.errorCase(), Supertonic3Error::Case::voiceStyleLoadFailed);
}

// Every prefix and single-byte flip of a valid file: an error or a style, never a crash.
TEST(Supertonic3TypesTest, DamagedVoiceStyleFilesFailCleanly) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "M2.json";
    nlohmann::json small = validStyleJson();
    const std::string text = small.dump();
    // The stride of size / 97 + 1 gives at most 97 cuts, beginning with the empty file. Each cut
    // is shorter than the text, so the outer object is never closed and loading must throw.
    for (std::size_t cut = 0; cut < text.size(); cut += text.size() / 97 + 1) {
        writeText(file, text.substr(0, cut));
        EXPECT_THROW(Supertonic3VoiceStyle::load(file), Supertonic3Error);
    }
    for (std::size_t at = 0; at < text.size(); at += text.size() / 61 + 1) {
        std::string flipped = text;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
        writeText(file, flipped);
        // A changed byte may still leave a loadable style, so returning normally is accepted. An
        // exception of another type isn't caught here and fails the test.
        try {
            Supertonic3VoiceStyle::load(file);
        } catch (const Supertonic3Error&) {
        }
    }
    const std::string config = Supertonic3Config::defaults().encode();
    for (std::size_t at = 0; at < config.size(); ++at) {
        std::string flipped = config;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x21);
        // Unlike style loading, config decoding may throw any standard exception.
        try {
            Supertonic3Config::decode(flipped);
        } catch (const std::exception&) {
        }
        // Every proper prefix, the empty one included, lacks the final brace and must be refused.
        EXPECT_ANY_THROW(Supertonic3Config::decode(config.substr(0, at)));
    }
}

}  // namespace
}  // namespace ombrisonic
