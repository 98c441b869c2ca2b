/*
 * Pins down the rules that decide which entries of a repository listing are taken. The functions
 * work on path strings and a folder flag alone, so the tests need neither disk nor network.
 * Folders are judged differently from files: a folder is also taken when something wanted lies
 * beneath it, since a walk that skipped it would not reach its contents. Matching goes by whole
 * path components, so a shared prefix is not enough.
 */
#include "ombrisonic/download/IncludeRules.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using namespace DownloadUtils;

TEST(IncludeRulesTest, IncludeUnlessSkipped) {
    // With no skip test the path is included; otherwise it is left out when the test returns true.
    EXPECT_TRUE(includeUnlessSkipped("a", true, {}));
    const SkipTest skipA = [](const std::string& path) { return path == "a"; };
    EXPECT_FALSE(includeUnlessSkipped("a", true, skipA));
    EXPECT_TRUE(includeUnlessSkipped("b", false, skipA));
}

TEST(IncludeRulesTest, InventoriedEntries) {
    const std::set<std::string> bundles = {"E.mlmodelc"};
    const std::set<std::string> files = {"vocab.json", "enc/Encoder.onnx"};
    struct Case {
        std::string path;
        bool folder;
        bool taken;
    };
    // Paths are compared after removing "sub": sub/enc/Encoder.onnx becomes enc/Encoder.onnx,
    // which is listed, and the folder sub/enc is taken because it leads there. A plain name such
    // as vocab.json also matches, while sub/docs leads to nothing listed.
    const Case cases[] = {
        {"sub/E.mlmodelc/model.mil", false, true}, {"sub/vocab.json", false, true},
        {"sub/other.bin", false, false},           {"sub/E.mlmodelc", true, true},
        {"sub/docs", true, false},                 {"sub/enc", true, true},
        {"sub/enc/Encoder.onnx", false, true},     {"sub/enc/Decoder.onnx", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isInventoriedEntry(c.path, c.folder, std::string("sub"), bundles, files), c.taken) << c.path;
    }
    EXPECT_TRUE(isInventoriedEntry("anything/at/all", false, std::nullopt, {""}, {}));
}

TEST(IncludeRulesTest, WantedModelEntriesWithoutVariant) {
    const std::vector<std::string> names = {"Encoder.mlmodelc/", "Decoder.onnx/", "encoder/encoder_int8.onnx/"};
    struct Case {
        std::string path;
        bool folder;
        bool extras;
        bool taken;
    };
    // Decoder.dec_5000ms.onnx passes as the stem Decoder, one function part and the extension; a
    // second dot inside that part or the longer stem DecoderX fails. Decoder.onnx.bak shows that a
    // name must end at a component boundary. config.json depends on the extras flag, which does
    // not help notes.md.
    const Case cases[] = {
        {"Encoder.mlmodelc", true, false, true},
        {"Encoder.mlmodelc/weights/weight.bin", false, false, true},
        {"Decoder.onnx", false, false, true},
        {"Decoder.onnx.bak", false, false, false},
        {"Decoder.dec_5000ms.onnx", false, false, true},  // a function of the multi-function model
        {"Decoder.dec.5000ms.onnx", false, false, false},
        {"DecoderX.dec_5000ms.onnx", false, false, false},
        {"encoder", true, false, true},
        {"encoder/encoder_int8.onnx", false, false, true},
        {"encoder/encoder_fp32.onnx", false, false, false},
        {"config.json", false, true, true},
        {"config.json", false, false, false},
        {"notes.md", false, true, false},
        {"docs", true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWantedModelEntry(c.path, c.folder, std::nullopt, names, c.extras), c.taken) << c.path;
    }
    // An empty name list means no filter at all.
    EXPECT_TRUE(isWantedModelEntry("anything", false, std::nullopt, {}, false));
}

TEST(IncludeRulesTest, WantedModelEntriesInsideAVariantFolder) {
    const std::optional<std::string> variant = "int8";
    EXPECT_TRUE(isWantedModelEntry("int8", true, variant, {}, false));
    EXPECT_TRUE(isWantedModelEntry("int8/x.bin", false, variant, {}, false));
    EXPECT_FALSE(isWantedModelEntry("fp16/x.bin", false, variant, {}, false));
    // With a variant but no names, the variant folder is the sole condition, so even a readme is
    // taken.
    EXPECT_TRUE(isWantedModelEntry("int8/readme.txt", false, variant, {}, false));

    const std::vector<std::string> bundleNames = {"int8/Encoder.mlmodelc"};
    EXPECT_TRUE(isWantedModelEntry("int8/Encoder.mlmodelc", true, variant, bundleNames, false));
    EXPECT_TRUE(isWantedModelEntry("int8/Encoder.mlmodelc/coremldata.bin", false, variant, bundleNames, false));
    EXPECT_FALSE(isWantedModelEntry("int8/Decoder.mlmodelc/coremldata.bin", false, variant, bundleNames, false));
    // An unnamed plain file in the variant folder still passes, although an unnamed model bundle
    // there does not.
    EXPECT_TRUE(isWantedModelEntry("int8/vocab.json", false, variant, bundleNames, false));

    // ONNX models of a repository with a subfolder are selected by their own pattern.
    const std::vector<std::string> onnxNames = {"int8/Encoder.onnx/", "int8/vocab.json/"};
    EXPECT_TRUE(isWantedModelEntry("int8/Encoder.onnx", false, variant, onnxNames, false));
    EXPECT_FALSE(isWantedModelEntry("int8/Decoder.onnx", false, variant, onnxNames, false));
    EXPECT_FALSE(isWantedModelEntry("fp16/Encoder.onnx", false, variant, onnxNames, false));
}

TEST(IncludeRulesTest, UnderListedPaths) {
    const std::vector<std::string> listed = {"a/b"};
    EXPECT_TRUE(isUnderListedPaths("a/b", false, listed));
    EXPECT_TRUE(isUnderListedPaths("a/b/c", false, listed));
    // "a/b" is a string prefix of "a/bc" but not a parent of it.
    EXPECT_FALSE(isUnderListedPaths("a/bc", false, listed));
    // The folder "a" has to be entered to reach "a/b"; a file called "a" has no such claim.
    EXPECT_TRUE(isUnderListedPaths("a", true, listed));
    EXPECT_FALSE(isUnderListedPaths("a", false, listed));
    EXPECT_FALSE(isUnderListedPaths("a", true, {}));
}

TEST(IncludeRulesTest, PlainFileAndTopLevelSets) {
    // x/vocab.json drops out because its last component is listed, and the two models because they
    // are not plain files, which leaves y/merges.txt.
    EXPECT_EQ(unlistedPlainFiles({"x/vocab.json", "E.mlmodelc", "M.onnx", "y/merges.txt"}, {"vocab.json"}),
              (std::set<std::string>{"y/merges.txt"}));
    // A nested path is dropped, not shortened: "b/c" does not yield "b".
    EXPECT_EQ(topLevelPaths({"a", "b/c", ""}), (std::set<std::string>{"a", ""}));
    EXPECT_EQ(lastPathComponent("a/b/"), "b");
}

TEST(IncludeRulesTest, SafeRepositoryPaths) {
    // Two dots inside a component, as in "a..b", are harmless; only a component that is exactly
    // ".." climbs.
    for (const char* safe : {"a", "a/b.onnx", "dulm-3.0/Encoder.onnx", "a..b/c"}) {
        EXPECT_TRUE(isSafeRepositoryPath(safe)) << safe;
    }
    // Besides absolute and climbing paths, this covers empty components ("a//b", "a/"), single
    // dots and backslashes.
    for (const char* unsafe : {"", "/etc/passwd", "../x", "a/../../x", "a//b", "a/", "a\\b", "./a", "a/."}) {
        EXPECT_FALSE(isSafeRepositoryPath(unsafe)) << unsafe;
    }
}

}  // namespace
}  // namespace ombrisonic
