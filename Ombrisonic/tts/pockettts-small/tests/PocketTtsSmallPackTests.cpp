/*
 * Checks how a pack's files are named, decoded and validated, without running a model. Model and
 * precision names are looked up first, then arch.json, pocket_state.json and the float files are
 * read from fixture packs, both intact and damaged. Most checks are tables: a row changes one
 * thing in a fresh copy of valid input, and a helper turns the outcome into a string that is
 * compared with the exact message. Message texts are therefore part of what is pinned here, and
 * rewording one breaks its row.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallConstants.h"
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallModel.h"
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include "SmallPackFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

using PocketTtsConstantsLoader::LoadError;
using smalltest::PackCopy;

TEST(PocketTtsSmallModelTest, NameLookupTable) {
    // The lookup ignores case, accepts short names without "english" and takes either separator in
    // them. A full name with its date suffix matches only with underscores. Nothing is trimmed or
    // completed, so " 18m" and "18" find no model.
    const std::vector<std::pair<std::string, std::optional<PocketTtsSmallModel>>> cases{
        {"english_18m_2026-10", PocketTtsSmallModel::english18m},
        {"ENGLISH_18M_2026-10", PocketTtsSmallModel::english18m},
        {"18M-REFL", PocketTtsSmallModel::english18mRefl},
        {"english_2m", PocketTtsSmallModel::english2m},
        {"English_7M", PocketTtsSmallModel::english7m},
        {"english-7m-refl", PocketTtsSmallModel::english7mRefl},
        {"2m_refl", PocketTtsSmallModel::english2mRefl},
        {"tresko_31m", PocketTtsSmallModel::tresko31m},
        {"tresko", PocketTtsSmallModel::tresko31m},
        {"TRESKO31M", PocketTtsSmallModel::tresko31m},
        {"tresko_31m_en", PocketTtsSmallModel::tresko31m},
        {"english-18m-2026-10", std::nullopt},
        {"english-7m-2026-10", std::nullopt},
        {"18", std::nullopt},
        {"", std::nullopt},
        {" 18m", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(pocketTtsSmallModelNamed(name), expected) << name;
}

TEST(PocketTtsSmallModelTest, RawValuesFoldersAndVoices) {
    // Unlike the name lookup, a raw value must match exactly, including its case.
    EXPECT_EQ(pocketTtsSmallModelFromRawValue("english_18m_2026-10"), PocketTtsSmallModel::english18m);
    EXPECT_EQ(pocketTtsSmallModelFromRawValue("English_18m_2026-10"), std::nullopt);
    for (const auto model : allPocketTtsSmallModels) {
        EXPECT_EQ(pocketTtsSmallModelFromRawValue(rawValue(model)), model);
        // Tresko follows neither the "v4/" folder rule nor the "alba" default, so it only takes
        // part in the round trip here and gets its own checks after the loop.
        if (model == PocketTtsSmallModel::tresko31m) continue;
        EXPECT_EQ(repoSubdirectory(model), "v4/" + std::string(rawValue(model)));
        EXPECT_EQ(defaultVoice(model), "alba");
    }
    EXPECT_EQ(repoSubdirectory(PocketTtsSmallModel::english7mRefl), "v4/english_7m_refl_2026-10");
    EXPECT_EQ(repoSubdirectory(PocketTtsSmallModel::tresko31m), "tresko/tresko-31m-en");
    EXPECT_EQ(defaultVoice(PocketTtsSmallModel::tresko31m), "default");

    // The raw value has a hyphen; the enumerator's spelling and other capitalizations are refused.
    EXPECT_EQ(pocketTtsSmallMimiPrecisionFromRawValue("fp16-fused"), PocketTtsSmallMimiPrecision::fp16Fused);
    EXPECT_EQ(pocketTtsSmallMimiPrecisionFromRawValue("fp32"), PocketTtsSmallMimiPrecision::fp32);
    EXPECT_EQ(pocketTtsSmallMimiPrecisionFromRawValue("fp16Fused"), std::nullopt);
    EXPECT_EQ(pocketTtsSmallMimiPrecisionFromRawValue("FP32"), std::nullopt);
}

// Reads the fixture anew on every call, so each test gets its own copy to change.
nlohmann::json archJson() { return smalltest::readJson(smalltest::englishPack() / "arch.json"); }

// Serializes the changed JSON and decodes it again, so that the parser is covered as well.
// "decoded" marks success and cannot be confused with an error text.
std::string decodeFailure(const nlohmann::json& json) {
    try {
        PocketTtsSmallArch::decode(json.dump());
    } catch (const std::exception& error) {
        return error.what();
    }
    return "decoded";
}

TEST(PocketTtsSmallArchTest, DecodesTheFixtureAndRoundTrips) {
    const auto arch = PocketTtsSmallArch::load(smalltest::englishPack());
    EXPECT_EQ(arch.dModel, 16);
    EXPECT_EQ(arch.numLayers, 2);
    EXPECT_EQ(arch.numKvHeads, 2);
    EXPECT_EQ(arch.headDim, 4);
    EXPECT_EQ(arch.ldim, 4);
    EXPECT_EQ(arch.frameSize, 8);
    EXPECT_EQ(arch.eosThreshold, -4.0F);
    EXPECT_EQ(arch.textRank, std::nullopt);  // null in the file
    // An absent eos_tail_extra gives 2 extra frames, while the tresko pack ends up with 0. A
    // missing value must therefore not be treated as zero.
    EXPECT_EQ(arch.eosTailExtra, std::nullopt);
    EXPECT_EQ(arch.framesAfterEosExtra(), 2);
    EXPECT_EQ(arch.fadeInShape, "cosine");
    // Encoding and decoding again must give an equal value, so encode() may not lose or alter a
    // field that takes part in the comparison.
    EXPECT_EQ(PocketTtsSmallArch::decode(arch.encode()), arch);
    // Optional fields absent are not written.
    EXPECT_EQ(nlohmann::json::parse(arch.encode()).count("text_rank"), 0u);
    EXPECT_EQ(PocketTtsSmallArch::load(smalltest::treskoPack()).framesAfterEosExtra(), 0);
}

TEST(PocketTtsSmallArchTest, DecodingTable) {
    struct Case {
        std::string key;
        nlohmann::json value;  // null removes the key
        std::string expected;  // "decoded" or the start of the message
    };
    // A wrong type gives a "malformed" message, a right type out of range a "Processing failed"
    // one. Numbers are judged by value: 16.0 counts as an integer, 16.5 does not, and 9.3e18 is
    // refused because it lies above the int64 maximum of about 9.22e18. Booleans and numbers do
    // not stand in for each other.
    const std::vector<Case> cases{
        {"d_model", nullptr, "malformed(\"arch.json: key \\\"d_model\\\" is missing\")"},
        {"d_model", 16.0, "decoded"},
        {"d_model", 16.5, "malformed(\"arch.json: key \\\"d_model\\\" must be an integer\")"},
        {"d_model", "16", "malformed(\"arch.json: key \\\"d_model\\\" must be an integer\")"},
        {"d_model", 0, "Processing failed: arch.json: d_model must be at least 1, got 0"},
        {"text_vocab", -3, "Processing failed: arch.json: text_vocab must be at least 1, got -3"},
        {"eos_threshold", 1, "decoded"},
        {"temperature", true, "malformed(\"arch.json: key \\\"temperature\\\" must be a number\")"},
        {"flow_type", 3, "malformed(\"arch.json: key \\\"flow_type\\\" must be a string\")"},
        {"insert_bos_before_voice", 1, "malformed(\"arch.json: key \\\"insert_bos_before_voice\\\" must be a boolean\")"},
        {"eos_tail_extra", nullptr, "decoded"},
        {"text_rank", 2.5, "malformed(\"arch.json: key \\\"text_rank\\\" must be an integer\")"},
        {"fade_in_ms", "10", "malformed(\"arch.json: key \\\"fade_in_ms\\\" must be a number\")"},
        {"fade_in_shape", nullptr, "decoded"},
        {"unknown_key", 1, "decoded"},
        {"sample_rate", 9.3e18, "malformed(\"arch.json: key \\\"sample_rate\\\" must be an integer\")"},
    };
    for (const auto& c : cases) {
        auto json = archJson();
        if (c.value.is_null()) {
            json.erase(c.key);
        } else {
            json[c.key] = c.value;
        }
        // The whole message is compared, not just its beginning.
        EXPECT_EQ(decodeFailure(json), c.expected) << c.key;
    }
    // An explicit null on an optional key has the same effect as leaving the key out.
    auto nulled = archJson();
    nulled["eos_tail_extra"] = nullptr;
    nulled["fade_in"] = nullptr;
    EXPECT_EQ(decodeFailure(nulled), "decoded");
    nulled["d_model"] = nullptr;  // null is not a value for a required key
    EXPECT_NE(decodeFailure(nulled), "decoded");
    // Valid JSON of the wrong top-level kind must be reported as such, before any key is looked
    // up.
    EXPECT_EQ(decodeFailure(nlohmann::json::array()), "malformed(\"arch.json: not a JSON object\")");
}

TEST(PocketTtsSmallArchTest, MissingFilesNameTheFolder) {
    tvtest::ScratchDir empty;
    try {
        PocketTtsSmallArch::load(empty.path());
        // Reached only if load() did not throw. FAIL() ends the test at once, so a silent success
        // cannot pass.
        FAIL();
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.code(), PocketTTSError::Code::modelNotFound);
        EXPECT_EQ(error.payload(), "arch.json missing in " + empty.path().string());
    }
    try {
        PocketTtsSmallStateInfo::load(empty.path());
        FAIL();
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.payload(), "pocket_state.json missing in " + empty.path().string());
    }
}

TEST(PocketTtsSmallArchTest, FadeInRamp) {
    auto arch = PocketTtsSmallArch::load(smalltest::englishPack());
    arch.fadeIn = true;
    // 10 ms at 24000 Hz is 10 * 24000 / 1000 = 240 samples. Without a shape the ramp is linear, i
    // / 240, so it starts at 0 and ends at 239 / 240, just short of full gain.
    arch.fadeInMs = 10;
    arch.sampleRate = 24000;
    arch.frameSize = 1920;
    arch.fadeInShape = std::nullopt;
    auto ramp = arch.fadeInRamp();
    ASSERT_EQ(ramp.size(), 240u);
    for (std::size_t i = 0; i < ramp.size(); ++i) EXPECT_EQ(ramp[i], static_cast<float>(i) / 240.0F);
    // 100 ms would be 2400 samples, more than the 1920 of a frame. The ramp is capped at one
    // frame.
    arch.fadeInMs = 100;
    EXPECT_EQ(arch.fadeInRamp().size(), 1920u);
    // Converting an infinite value to an integer is undefined in C++, so the cap has to be applied
    // before the length is converted.
    arch.fadeInMs = std::numeric_limits<double>::infinity();
    EXPECT_EQ(arch.fadeInRamp().size(), 1920u);
    arch.fadeInMs = 1e300;  // the product overflows to infinity: still one frame
    EXPECT_EQ(arch.fadeInRamp().size(), 1920u);
    // 0.01 ms is 0.24 of a sample, which comes to no whole sample. Like zero, negative and NaN
    // lengths it gives an empty ramp, meaning no fade.
    for (const double bad : {0.0, -5.0, std::nan(""), 0.01}) {
        arch.fadeInMs = bad;
        EXPECT_TRUE(arch.fadeInRamp().empty()) << bad;
    }
    arch.fadeInMs = 10;
    // The shape name is case-sensitive. The linear midpoint 120 / 240 is exactly 0.5, whereas the
    // cosine formula with the constant below lands a hair under it in float, so this exact
    // comparison shows that "Cosine" is read as linear.
    arch.fadeInShape = "Cosine";
    EXPECT_EQ(arch.fadeInRamp()[120], 0.5F);
    arch.fadeInShape = "cosine";
    ramp = arch.fadeInRamp();
    // This is the float just below pi, one step under the nearest one. The comparison at index 60
    // is exact, so the constant must match the one behind the ramp bit for bit.
    const float pi = std::bit_cast<float>(0x40490FDAu);
    EXPECT_EQ(ramp[0], 0.0F);
    // Index 60 is a quarter of the way, so the angle is pi / 4 and the gain about 0.146, where a
    // linear ramp would already have 0.25.
    EXPECT_EQ(ramp[60], (1.0F - std::cos((60.0F / 240.0F) * pi)) * 0.5F);
    EXPECT_LT(ramp[1], 0.001F);  // slow at the start
    EXPECT_LT(ramp.back(), 1.0F);
    EXPECT_GT(ramp.back(), 0.999F);
    // The fade has to be switched on explicitly: false and absent both give an empty ramp, even
    // with a valid length and shape.
    arch.fadeIn = false;
    EXPECT_TRUE(arch.fadeInRamp().empty());
    arch.fadeIn = std::nullopt;
    EXPECT_TRUE(arch.fadeInRamp().empty());
    // The fixture: 1 ms at 24 kHz is 24 samples, capped at the 8-sample frame.
    EXPECT_EQ(PocketTtsSmallArch::load(smalltest::englishPack()).fadeInRamp().size(), 8u);
}

// The same scheme as decodeFailure(), applied to pocket_state.json.
std::string stateFailure(const nlohmann::json& json) {
    try {
        PocketTtsSmallStateInfo::decode(json.dump());
    } catch (const std::exception& error) {
        return error.what();
    }
    return "decoded";
}

TEST(PocketTtsSmallStateInfoTest, ConsistencyTable) {
    const auto base = smalltest::readJson(smalltest::englishPack() / "pocket_state.json");
    struct Case {
        std::int64_t capacity, tokens, phases, length, tMax;
        std::string expected;
    };
    const std::string prefix = "Processing failed: pocket_state.json is inconsistent: ";
    // The tokens per frame must divide the capacity, and the phases must be twice the quotient: 2
    // * 250 / 5 = 100. The row with 3 tokens has phases that fit the truncated quotient, 2 * 83 =
    // 166, and still fails because of the remainder. Zero tokens must be caught before the
    // division. In the last row 0 phases agree with capacity 0, so only the separate minimum check
    // stops it.
    const std::vector<Case> cases{
        {250, 5, 100, 64, 8, "decoded"},
        {250, 5, 50, 64, 8, prefix + "capacity 250, tokens/frame 5, phases 50, L 64"},
        {250, 0, 100, 64, 8, prefix + "capacity 250, tokens/frame 0, phases 100, L 64"},
        {250, 3, 166, 64, 8, prefix + "capacity 250, tokens/frame 3, phases 166, L 64"},
        {250, 5, 100, 0, 8, prefix + "capacity 250, tokens/frame 5, phases 100, L 0"},
        {250, 5, 100, 64, 0, prefix + "capacity 250, tokens/frame 5, phases 100, L 64"},
        {0, 5, 0, 64, 8,
         "Processing failed: pocket_state.json: mimi_capacity / mimi_tokens_per_frame must be at least 1, got 0 / 5"},
    };
    for (const auto& c : cases) {
        auto json = base;
        json["mimi_capacity"] = c.capacity;
        json["mimi_tokens_per_frame"] = c.tokens;
        json["mimi_phases"] = c.phases;
        json["kv_cache_len"] = c.length;
        json["cond_prefill_t_max"] = c.tMax;
        EXPECT_EQ(stateFailure(json), c.expected) << c.capacity << "/" << c.tokens;
    }
    // Every key listed here is required, and the message names the one that was removed.
    for (const auto* key : {"functions", "kv_cache_len", "cond_prefill_t_max", "mimi_phases", "mimi_capacity",
                            "mimi_tokens_per_frame", "mimi_conv_io", "mimi_state"}) {
        auto json = base;
        json.erase(key);
        EXPECT_EQ(stateFailure(json), "malformed(\"pocket_state.json: key \\\"" + std::string(key) + "\\\" is missing\")");
    }
    auto json = base;
    // Elements inside the lists are checked too: a fraction among integers and a number among
    // function names must both fail. Only the failure is pinned, not its text.
    json["mimi_conv_io"] = {{"conv", {1, 2.5}}};
    EXPECT_NE(stateFailure(json), "decoded");
    json = base;
    json["functions"] = {"prefill", 3};
    EXPECT_NE(stateFailure(json), "decoded");
}

TEST(PocketTtsSmallStateInfoTest, FixturePhasesAndFusedFlag) {
    const auto info = PocketTtsSmallStateInfo::load(smalltest::englishPack());
    EXPECT_EQ(info.kvCacheLen, 64);
    EXPECT_EQ(info.condPrefillTMax, 8);
    EXPECT_EQ(info.mimiPhases, 6);
    EXPECT_TRUE(info.hasFusedGenerateDecode());
    EXPECT_EQ(info.mimiState.at("mimi_offset"), std::vector<std::int64_t>{});
    // The first 6 frames each have their own phase; after that the upper half repeats. With a
    // window of 3, frame 6 gives 3 + (6 - 3) % 3 = 3 and frame 8 gives 5.
    const std::vector<std::int64_t> phases{0, 1, 2, 3, 4, 5, 3, 4, 5, 3};
    for (std::int64_t frame = 0; frame < 10; ++frame) EXPECT_EQ(info.mimiPhase(frame), phases[static_cast<std::size_t>(frame)]);

    auto wide = info;
    // Now the window is 250 / 5 = 50, and frame 149 gives 50 + (149 - 50) % 50 = 99. mimiPhases
    // still holds the fixture's 6, so the phase follows from the capacity and the tokens per
    // frame, not from that field.
    wide.mimiCapacity = 250;
    wide.mimiTokensPerFrame = 5;
    const std::vector<std::pair<std::int64_t, std::int64_t>> table{{0, 0},   {49, 49},  {50, 50}, {99, 99},
                                                                    {100, 50}, {149, 99}, {150, 50}};
    for (const auto& [frame, phase] : table) EXPECT_EQ(wide.mimiPhase(frame), phase) << frame;
    wide.functions = {"prefill", "generate"};
    EXPECT_FALSE(wide.hasFusedGenerateDecode());
}

TEST(PocketTtsSmallConstantsTest, LoadsTheFixturePacks) {
    const auto english = PocketTtsSmallConstants::load(smalltest::englishPack());
    EXPECT_EQ(english.bosEmbedding, (std::vector<float>{1, 2, 3, 4}));
    // The table is stored flat, 20 rows of 16 values each, the row width being d_model.
    EXPECT_EQ(english.textEmbedTable.size(), 20u * 16);
    EXPECT_EQ(english.bosBeforeVoice.size(), 16u);
    EXPECT_EQ(english.speakerProjWeight.size(), 32u);
    EXPECT_EQ(english.constantsBinDirectory, smalltest::englishPack() / "constants_bin");
    EXPECT_EQ(english.voicesDirectory, smalltest::englishPack() / "voices");
    ASSERT_TRUE(english.tokenizer);
    // Without the optional files and the voices folder.
    PackCopy tresko(smalltest::treskoPack());
    // Works on a copy, so the shared fixture keeps its folder. The voices path is still filled in
    // below, although nothing exists there any more.
    std::filesystem::remove_all(tresko / "voices");
    const auto plain = PocketTtsSmallConstants::load(tresko.path());
    EXPECT_TRUE(plain.bosBeforeVoice.empty());
    EXPECT_TRUE(plain.speakerProjWeight.empty());
    EXPECT_EQ(plain.voicesDirectory, tresko / "voices");
}

// Keeps the loader's own LoadError apart from any other exception by a prefix, so a row that
// expects a LoadError text cannot be met by a different error type.
std::string constantsFailure(const PackCopy& pack) {
    try {
        PocketTtsSmallConstants::load(pack.path());
    } catch (const LoadError& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "loaded";
}

TEST(PocketTtsSmallConstantsTest, FloatFilesTable) {
    struct Case {
        std::string file;
        std::int64_t floats;  // -1 removes the file
        std::size_t extraBytes;
        std::string expected;
    };
    // Only whole floats count, so three stray bytes after 4 floats are ignored and three bytes
    // alone make 0 floats. The speaker projection must be a nonzero multiple of 16: 48 loads, 20
    // and 0 do not. bos_before_voice.bin may be absent, but if present it must have the full 16
    // values.
    const std::vector<Case> cases{
        {"bos_emb.bin", 4, 3, "loaded"},
        {"bos_emb.bin", 5, 0, "invalidSize(\"bos_emb.bin\", expected: 4, actual: 5)"},
        {"bos_emb.bin", -1, 0, "fileNotFound(\"bos_emb.bin\")"},
        {"text_embed_table.bin", 319, 0, "invalidSize(\"text_embed_table.bin\", expected: 320, actual: 319)"},
        {"text_embed_table.bin", -1, 0, "fileNotFound(\"text_embed_table.bin\")"},
        {"bos_before_voice.bin", 15, 0, "invalidSize(\"bos_before_voice.bin\", expected: 16, actual: 15)"},
        {"bos_before_voice.bin", -1, 0, "loaded"},
        {"speaker_proj_weight.bin", 0, 3, "invalidSize(\"speaker_proj_weight.bin\", expected: 16, actual: 0)"},
        {"speaker_proj_weight.bin", 0, 0, "invalidSize(\"speaker_proj_weight.bin\", expected: 16, actual: 0)"},
        {"speaker_proj_weight.bin", 20, 0, "invalidSize(\"speaker_proj_weight.bin\", expected: 16, actual: 20)"},
        {"speaker_proj_weight.bin", 48, 0, "loaded"},
        {"tokenizer.model", -1, 0, "fileNotFound(\"tokenizer.model\")"},
    };
    for (const auto& c : cases) {
        // A new copy for each row, so the damage done by one row cannot reach the next.
        PackCopy pack;
        const auto file = pack / ("constants_bin/" + c.file);
        if (c.floats < 0) {
            std::filesystem::remove(file);
        } else {
            smalltest::writeFloats(file, std::vector<float>(static_cast<std::size_t>(c.floats), 1.0F), c.extraBytes);
        }
        EXPECT_EQ(constantsFailure(pack), c.expected) << c.file << " " << c.floats;
    }
    PackCopy garbage;
    smalltest::writeText(garbage / "constants_bin/tokenizer.model", "not a model");
    // rfind() with position 0 tests for a prefix. A tokenizer file that exists but cannot be
    // parsed raises something other than a LoadError, and its wording is left open.
    EXPECT_EQ(constantsFailure(garbage).rfind("other: ", 0), 0u);
}

TEST(PocketTtsSmallConstantsTest, EmbedClampsIds) {
    const auto constants = PocketTtsSmallConstants::load(smalltest::englishPack());
    // The table has rows 0 to 19, so -5 is clamped to 0, 23 to 19, and 7 stays. The chosen rows
    // are joined in input order, 16 values each, and column 2 of the fixture holds the row number,
    // which identifies the row that was copied.
    const std::vector<int> ids{-5, 23, 7};
    const auto rows = constants.embed(ids);
    ASSERT_EQ(rows.size(), 3u * 16);
    EXPECT_EQ(rows[2], 0.0F);        // row 0
    EXPECT_EQ(rows[16 + 2], 19.0F);  // the last row
    EXPECT_EQ(rows[32 + 2], 7.0F);
    EXPECT_EQ(rows[32 + 0], 1.0F);
    EXPECT_TRUE(constants.embed({}).empty());
}

}  // namespace
}  // namespace ombrisonic
