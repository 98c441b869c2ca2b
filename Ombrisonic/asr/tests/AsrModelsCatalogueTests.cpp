/*
 * Checks which files each model version needs, and how a folder is judged to contain them. The
 * pure lookups are compared with a table of expected names, while the existence tests fill a
 * scratch folder, then add, remove or empty single files and ask again. Folder names matter: the
 * version can be read from the path, and the files are looked up in the version's repository
 * folder beside the given one. The remaining tests cover the default cache location and the
 * compute settings, both of which depend on environment variables.
 */
#include "TestSupport.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;
using Precision = ParakeetEncoderPrecision;

// Writing replaces existing content, so calling this with an empty string turns a filled file into
// an empty one.
void touch(const fs::path& file, const std::string& bytes = "x") {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // test looks at the folder.
    std::ofstream(file, std::ios::binary) << bytes;
}

struct RequiredRow {
    AsrModelVersion version;
    Precision precision;
    ModelNameSet names;
    const char* vocabulary;
};

// The first row must stay v2, because the default name list is compared with it. For v3 the
// precision changes just the encoder file; the fused version lists no encoder, and the Japanese
// one has its own decoder, joint and vocabulary names.
const RequiredRow kRequired[] = {
    {AsrModelVersion::v2, Precision::int8,
     {"Preprocessor.onnx", "Encoder.onnx", "Decoder.onnx", "JointDecision.onnx"}, "parakeet_vocab.json"},
    {AsrModelVersion::v3, Precision::int8,
     {"Preprocessor.onnx", "Encoder.onnx", "Decoder.onnx", "JointDecisionv3.onnx"}, "parakeet_vocab.json"},
    {AsrModelVersion::v3, Precision::int8V2,
     {"Preprocessor.onnx", "Encoder_v2.onnx", "Decoder.onnx", "JointDecisionv3.onnx"}, "parakeet_vocab.json"},
    {AsrModelVersion::v3, Precision::int4,
     {"Preprocessor.onnx", "EncoderInt4.onnx", "Decoder.onnx", "JointDecisionv3.onnx"}, "parakeet_vocab.json"},
    {AsrModelVersion::ultra, Precision::int4,  // the precision is a v3 setting only
     {"Preprocessor.onnx", "Encoder.onnx", "Decoder.onnx", "JointDecisionv3.onnx"}, "parakeet_vocab.json"},
    {AsrModelVersion::dulm3Clean, Precision::int8V2,
     {"Preprocessor.onnx", "Encoder.onnx", "Decoder.onnx", "JointDecisionv3.onnx"}, "parakeet_vocab.json"},
    {AsrModelVersion::tdtCtc110m, Precision::int8,
     {"Preprocessor.onnx", "Decoder.onnx", "JointDecision.onnx"}, "parakeet_vocab.json"},
    {AsrModelVersion::tdtJa, Precision::int8,
     {"Preprocessor.onnx", "Encoder.onnx", "Decoderv2.onnx", "Jointerv2.onnx"}, "vocab.json"},
};

TEST(AsrModelsCatalogueTest, RequiredModelsByVersionAndPrecision) {
    for (const RequiredRow& row : kRequired) {
        SCOPED_TRACE(std::string(row.version.name()) + " " + std::string(rawValue(row.precision)));
        EXPECT_EQ(AsrModels::requiredModels(row.version, row.precision), row.names);
        EXPECT_EQ(AsrModels::vocabularyFileName(row.version), row.vocabulary);
    }
    // Called without a version, the list is that of v2.
    EXPECT_EQ(AsrModels::requiredModelNames(), kRequired[0].names);
}

TEST(AsrModelsCatalogueTest, OnlyV3PassesAVariant) {
    EXPECT_EQ(AsrModels::variant(AsrModelVersion::v3, Precision::int8V2), "int8-v2");
    EXPECT_EQ(AsrModels::variant(AsrModelVersion::v3, Precision::int4), "int4");
    // Versions other than v3 have one encoder, so a requested precision is ignored and yields no
    // variant.
    EXPECT_EQ(AsrModels::variant(AsrModelVersion::ultra, Precision::int4), std::nullopt);
    // The fused version has no separate encoder file, which is reported as an empty optional and
    // not as an empty name.
    EXPECT_EQ(AsrModels::encoderFileName(AsrModelVersion::tdtCtc110m, Precision::int8), std::nullopt);
}

// Fills `folder` with every name the version needs; model files get content.
void installSet(const fs::path& folder, AsrModelVersion version, Precision precision) {
    // Model files need some content, since an empty one counts as missing.
    for (const auto& name : AsrModels::requiredModels(version, precision)) touch(folder / name, "model");
    touch(folder / AsrModels::vocabularyFileName(version), "[]");
}

TEST(AsrModelsCatalogueTest, ExistenceNeedsThePrecisionsEncoderAndTheVocabulary) {
    tvtest::ScratchDir scratch;
    const fs::path folder = scratch / "parakeet-tdt-0.6b-v3";
    installSet(folder, AsrModelVersion::v3, Precision::int8);
    EXPECT_TRUE(AsrModels::modelsExist(folder, AsrModelVersion::v3, Precision::int8));
    // The folder holds Encoder.onnx but int4 asks for EncoderInt4.onnx. Adding that single file is
    // enough, because the other names are shared between precisions.
    EXPECT_FALSE(AsrModels::modelsExist(folder, AsrModelVersion::v3, Precision::int4));
    touch(folder / "EncoderInt4.onnx", "model");
    EXPECT_TRUE(AsrModels::modelsExist(folder, AsrModelVersion::v3, Precision::int4));
    // All model files are still in place, so the vocabulary alone turns the answer to false.
    fs::remove(folder / "parakeet_vocab.json");
    EXPECT_FALSE(AsrModels::modelsExist(folder, AsrModelVersion::v3, Precision::int4));
}

TEST(AsrModelsCatalogueTest, ExistenceOfJapaneseAndFusedSets) {
    tvtest::ScratchDir scratch;
    const fs::path ja = scratch / "parakeet-ja";
    installSet(ja, AsrModelVersion::tdtJa, Precision::int8);
    // The vocabulary name used by the other versions is added on purpose: once vocab.json is
    // removed, its presence must not satisfy the Japanese set.
    touch(ja / "parakeet_vocab.json", "[]");
    EXPECT_TRUE(AsrModels::modelsExist(ja, AsrModelVersion::tdtJa));
    fs::remove(ja / "vocab.json");
    EXPECT_FALSE(AsrModels::modelsExist(ja, AsrModelVersion::tdtJa));

    const fs::path fused = scratch / "parakeet-tdt-ctc-110m";
    installSet(fused, AsrModelVersion::tdtCtc110m, Precision::int8);
    // Confirms that the set really lacks an encoder, so the next check shows that its absence is
    // accepted.
    EXPECT_FALSE(fs::exists(fused / "Encoder.onnx"));
    EXPECT_TRUE(AsrModels::modelsExist(fused, AsrModelVersion::tdtCtc110m));
}

TEST(AsrModelsCatalogueTest, IncompleteModelFilesDoNotCount) {
    tvtest::ScratchDir scratch;
    const fs::path folder = scratch / "parakeet-tdt-0.6b-v2";
    installSet(folder, AsrModelVersion::v2, Precision::int8);
    EXPECT_TRUE(AsrModels::modelsExist(folder, AsrModelVersion::v2));
    // Decoder.onnx itself is still complete here; the leftover .partial file beside it is enough
    // to make the set incomplete.
    touch(folder / "Decoder.onnx.partial");
    EXPECT_FALSE(AsrModels::modelsExist(folder, AsrModelVersion::v2));
    // Removed first, so that the empty decoder file is the only reason for the next failure.
    fs::remove(folder / "Decoder.onnx.partial");
    touch(folder / "Decoder.onnx", "");
    EXPECT_FALSE(AsrModels::modelsExist(folder, AsrModelVersion::v2));
    // A folder that does not exist gives false and does not throw.
    EXPECT_FALSE(AsrModels::modelsExist(scratch / "nowhere" / "parakeet-tdt-0.6b-v2", AsrModelVersion::v2));
}

TEST(AsrModelsCatalogueTest, ExistenceLooksInTheRepositoryFolderBesideTheGivenOne) {
    tvtest::ScratchDir scratch;
    installSet(scratch / "parakeet-tdt-0.6b-v2", AsrModelVersion::v2, Precision::int8);
    // The "renamed" folder is never created. Its parent is searched for the version's repository
    // folder, so v2 is found there and v3 is not.
    EXPECT_TRUE(AsrModels::modelsExist(scratch / "renamed", AsrModelVersion::v2));
    EXPECT_FALSE(AsrModels::modelsExist(scratch / "renamed", AsrModelVersion::v3));
}

TEST(AsrModelsCatalogueTest, DetectsTheVersionFromTheFolder) {
    struct Case {
        fs::path folder;
        std::optional<AsrModelVersion> version;
    };
    // Matching ignores case, accepts text after the name and also finds the name in a parent
    // folder. Some names contain others: "dulm-3.0-clean" includes "dulm-3.0", and "tresko-2.5"
    // includes "tresko-2", so the longer name has to win.
    const Case cases[] = {
        {"/m/PARAKEET-ULTRA", AsrModelVersion::ultra},
        {"/m/Ombrisonic/Models/dulm-3.0-clean/extra", AsrModelVersion::dulm3Clean},
        {"/m/dulm-3.0/extra", AsrModelVersion::dulm3},
        {"/m/parakeet-tdt-0.6b-v3-coreml", AsrModelVersion::v3},
        {"/m/tresko-2.5-x/y", AsrModelVersion::tresko25},
        {"/m/tresko-2/", AsrModelVersion::tresko2},
        {"/m/parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m},
        {"/m/Parakeet-JA", AsrModelVersion::tdtJa},
        {"/m/parakeet-tdt-0.6b-v2", AsrModelVersion::v2},
        {"/m/somewhere/else", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        EXPECT_EQ(AsrModels::detectModelVersion(c.folder), c.version);
    }
}

TEST(AsrModelsCatalogueTest, FolderOnlyExistenceUsesTheDetectedVersionOrV3) {
    tvtest::ScratchDir scratch;
    installSet(scratch / "parakeet-tdt-0.6b-v2", AsrModelVersion::v2, Precision::int8);
    EXPECT_TRUE(AsrModels::modelsExist(scratch / "parakeet-tdt-0.6b-v2"));
    // No version in the name: the v3 files beside it are checked.
    EXPECT_FALSE(AsrModels::modelsExist(scratch / "unnamed"));
    installSet(scratch / "parakeet-tdt-0.6b-v3", AsrModelVersion::v3, Precision::int8);
    // The same call as before now succeeds, because the v3 files were installed beside the unnamed
    // folder in the meantime.
    EXPECT_TRUE(AsrModels::modelsExist(scratch / "unnamed"));
}

TEST(AsrModelsCatalogueTest, DefaultCacheDirectoryIsTheRepositoryFolderUnderTheModels) {
    // Both variables are set, and the expected paths start at /data, so XDG_DATA_HOME takes
    // precedence over HOME.
    ScopedEnvironment environment{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}};
    EXPECT_EQ(AsrModels::defaultCacheDirectory(AsrModelVersion::v3), "/data/Ombrisonic/Models/parakeet-tdt-0.6b-v3");
    EXPECT_EQ(AsrModels::defaultCacheDirectory(AsrModelVersion::dulm3Clean), "/data/Ombrisonic/Models/dulm-3.0-clean");
}

TEST(AsrModelsCatalogueTest, Configurations) {
    const auto standard = AsrModels::defaultConfiguration();
    EXPECT_EQ(standard.computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(standard.allowLowPrecisionAccumulationOnGPU);
    {
        // With CI present in the environment the choice falls to the CPU alone. The braces end
        // this environment before the next one is set up.
        ScopedEnvironment environment{{"CI", ""}};
        const auto ci = AsrModels::optimizedConfiguration(false);
        EXPECT_EQ(ci.computeUnits, ComputeUnits::cpuOnly);
        EXPECT_FALSE(ci.allowLowPrecisionAccumulationOnGPU);
    }
    {
        ScopedEnvironment environment{{"HOME", "/home/u"}};
        // The argument goes straight into the low precision setting: false above, true here. The
        // compute units depend on the environment instead.
        const auto local = AsrModels::optimizedConfiguration(true);
        EXPECT_EQ(local.computeUnits, ComputeUnits::cpuAndNeuralEngine);
        EXPECT_TRUE(local.allowLowPrecisionAccumulationOnGPU);
    }
    EXPECT_TRUE(AsrModels::optimizedPredictionOptions().outputBackings.empty());
}

TEST(AsrModelsCatalogueTest, ComputeUnitNamesInLogLines) {
    EXPECT_EQ(AsrModels::computeUnitsLogName(ComputeUnits::cpuOnly), "cpuOnly");
    EXPECT_EQ(AsrModels::computeUnitsLogName(ComputeUnits::cpuAndGPU), "cpuAndGPU");
    EXPECT_EQ(AsrModels::computeUnitsLogName(ComputeUnits::all), "all");
    EXPECT_EQ(AsrModels::computeUnitsLogName(ComputeUnits::cpuAndNeuralEngine), "cpuAndNeuralEngine");
    // A value outside the named ones is printed with its number, so a log line still shows what
    // was configured.
    EXPECT_EQ(AsrModels::computeUnitsLogName(static_cast<ComputeUnits>(7)), "unknown(7)");
}

}  // namespace
}  // namespace ombrisonic
