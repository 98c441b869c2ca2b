/*
 * Checks how a model's functions are found as separate files beside it and loaded by name. The
 * first two tests cover which files count as functions; the last loads each one and runs it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ModelTestSupport.h"

namespace platform::ml {
namespace {

using testing::arrayOf;
using testing::expectModelError;
using testing::modelPath;
using testing::valuesOf;

TEST(ModelAsset, FunctionListIsTheSetOfFunctionFiles) {
    auto asset = ModelAsset::fromPath(modelPath("multi.onnx"));
    EXPECT_EQ(asset.functionNames(), (std::vector<std::string>{"first", "second"}));
    // The other extension must lead to the same set of files.
    EXPECT_EQ(ModelAsset::fromPath(modelPath("multi.mlmodelc")).functionNames(), asset.functionNames());
    EXPECT_TRUE(ModelAsset::fromPath(modelPath("two_io.onnx")).functionNames().empty());
}

TEST(ModelAsset, EmptyAndForeignFilesAreNotFunctions) {
    tvtest::ScratchDir dir;
    std::filesystem::copy_file(modelPath("multi.first.onnx"), dir / "enc.enc_5000ms.onnx");
    std::ofstream(dir / "enc.broken.onnx").close();                       // empty: not complete
    std::ofstream(dir / "encoder_int8.onnx") << "x";                       // another model
    std::ofstream(dir / "enc.enc_1000ms.onnx.partial") << "x";             // a download in progress
    // enc.onnx itself does not exist in the directory: one complete function file is enough for
    // the asset to open.
    EXPECT_EQ(ModelAsset::fromPath(dir / "enc.onnx").functionNames(), (std::vector<std::string>{"enc_5000ms"}));
    expectModelError([&] { ModelAsset::fromPath(dir / "other.onnx"); }, ModelError::Code::fileNotFound, {"other"});
}

TEST(ModelAsset, EachFunctionLoadsByName) {
    struct Case {
        const char* function;
        std::vector<double> expected;
    } cases[] = {{"first", {3, -1}}, {"second", {6, -6}}};
    // This single input tells the functions apart: {2, -2} becomes {3, -1} through one and {6, -6}
    // through the other.
    auto x = arrayOf({1, 2}, DataType::float32, {2, -2});
    for (const auto& c : cases) {
        ModelConfiguration configuration;
        configuration.functionName = c.function;
        auto model = Model::load(modelPath("multi.onnx"), configuration);
        EXPECT_EQ(model->name(), std::string("multi.") + c.function);
        auto out = model->prediction(DictionaryFeatureProvider({{"x", x}}));
        EXPECT_EQ(valuesOf(*out.multiArrayValue("y")), c.expected) << c.function;
    }
    // A function without a file must fail to load, not fall back to another one.
    ModelConfiguration missing;
    missing.functionName = "third";
    expectModelError([&] { Model::load(modelPath("multi.onnx"), missing); }, ModelError::Code::fileNotFound,
                     {"third"});
}

}  // namespace
}  // namespace platform::ml
