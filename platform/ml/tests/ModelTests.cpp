/*
 * Runs small ONNX fixtures through Model and checks what callers can see: descriptions, outputs,
 * load results and error codes. A test binds arrays by name in a DictionaryFeatureProvider, calls
 * prediction, then reads the named outputs back with valuesOf. Expected failures go through
 * expectModelError, which also looks for the offending names or shapes in the message. The
 * expected numbers rest on the fixtures' arithmetic: in two_io.onnx, scaled is features times 2
 * and shifted is tokens plus 1.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ModelTestSupport.h"

namespace platform::ml {
namespace {

using testing::arrayOf;
using testing::expectModelError;
using testing::modelPath;
using testing::valuesOf;
using Code = ModelError::Code;

// GoogleTest takes the suite name from this class and builds a new fixture object for each test. A
// test may therefore write into features or tokens without changing what the next one sees.
class TwoIoModel : public testing::TwoIoFixture {};

TEST_F(TwoIoModel, DescribesNamedInputsAndOutputsWithTypesAndShapes) {
    const auto& d = model->modelDescription();
    // Vector comparison makes the order of the names part of the check, not just their presence.
    EXPECT_EQ(d.inputNames, (std::vector<std::string>{"features", "tokens"}));
    EXPECT_EQ(d.outputNames, (std::vector<std::string>{"scaled", "shifted"}));
    EXPECT_EQ(d.inputDescriptionsByName.at("features").dataType, DataType::float32);
    EXPECT_EQ(d.inputDescriptionsByName.at("tokens").dataType, DataType::int32);
    EXPECT_EQ(d.inputDescriptionsByName.at("tokens").shape, (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(d.outputDescriptionsByName.at("shifted").dataType, DataType::int32);
    EXPECT_FALSE(d.isStateful());
    EXPECT_EQ(model->name(), "two_io");
}

TEST_F(TwoIoModel, PredictsEveryOutputByName) {
    auto out = model->prediction(DictionaryFeatureProvider({{"features", features}, {"tokens", tokens}}));
    EXPECT_EQ(out.featureNames(), (std::set<std::string>{"scaled", "shifted"}));
    auto scaled = out.multiArrayValue("scaled");
    auto shifted = out.multiArrayValue("shifted");
    // Stops the test here if either output is missing, because the lines below dereference both
    // pointers.
    ASSERT_TRUE(scaled && shifted);
    EXPECT_EQ(scaled->dataType(), DataType::float32);
    EXPECT_EQ(scaled->shape(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(valuesOf(*scaled), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(shifted->dataType(), DataType::int32);
    EXPECT_EQ(valuesOf(*shifted), (std::vector<double>{8, 9, 10}));
    // Asking for an unknown output gives a null pointer, not an exception.
    EXPECT_EQ(out.multiArrayValue("absent"), nullptr);
}

TEST_F(TwoIoModel, PaddedStrideInputIsPackedAtTheBoundary) {
    // Rows padded to 16 elements; the padding holds garbage that must not leak in.
    auto padded = std::make_shared<MultiArray>(std::vector<std::int64_t>{2, 3}, DataType::float32,
                                               std::vector<std::int64_t>{16, 1});
    // This fill covers the real elements too, so it has to come before the setValue loop. If the
    // storage were read as if dense, the fourth input would be 1003 instead of 4 and the fourth
    // output 2006 instead of 8.
    for (int i = 0; i < 32; ++i) padded->data<float>()[i] = 1000.0f + static_cast<float>(i);
    for (int i = 0; i < 6; ++i) padded->setValue(i, i + 1);
    auto out = model->prediction(DictionaryFeatureProvider({{"features", padded}, {"tokens", tokens}}));
    EXPECT_EQ(valuesOf(*out.multiArrayValue("scaled")), (std::vector<double>{2, 4, 6, 8, 10, 12}));
}

TEST_F(TwoIoModel, OutputBackingsReceiveTheOutputs) {
    auto denseBacking = std::make_shared<MultiArray>(std::vector<std::int64_t>{2, 3}, DataType::float32);
    // One row of three elements with a row stride of 16, so offset 5, marked below, lies beyond
    // the last column.
    auto paddedBacking = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 3}, DataType::int32,
                                                      std::vector<std::int64_t>{16, 1});
    paddedBacking->data<std::int32_t>()[5] = -77;  // padding stays untouched
    PredictionOptions options;
    options.outputBackings = {{"scaled", denseBacking}, {"shifted", paddedBacking}};
    auto out = model->prediction(DictionaryFeatureProvider({{"features", features}, {"tokens", tokens}}), options);
    // These compare pointers: the result hands back the caller's own arrays, not copies of them.
    EXPECT_EQ(out.multiArrayValue("scaled"), denseBacking);
    EXPECT_EQ(out.multiArrayValue("shifted"), paddedBacking);
    EXPECT_EQ(valuesOf(*denseBacking), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(valuesOf(*paddedBacking), (std::vector<double>{8, 9, 10}));
    EXPECT_EQ(paddedBacking->data<std::int32_t>()[5], -77);
}

TEST_F(TwoIoModel, BackingThatIsAlsoAnInputIsNotOverwrittenMidRun) {
    PredictionOptions options;
    // The same array is the input features and the destination of scaled. The values 1 to 6 must
    // be fully read before any result is stored, and afterwards the array holds 2 to 12, so the
    // caller's input is gone.
    options.outputBackings = {{"scaled", features}};
    auto out = model->prediction(DictionaryFeatureProvider({{"features", features}, {"tokens", tokens}}), options);
    EXPECT_EQ(valuesOf(*features), (std::vector<double>{2, 4, 6, 8, 10, 12}));
}

TEST_F(TwoIoModel, ReportsBadInputsWithModelAndFeatureNamed) {
    // Right shape but wrong type, so the element type is the one thing that can be reported. The
    // other cases are built the same way, with a single defect each, to keep the expected code
    // unambiguous.
    auto floatTokens = arrayOf({1, 3}, DataType::float32, {7, 8, 9});
    // An empty value list writes nothing and leaves the array zeroed; the contents do not matter
    // because the shape is refused first.
    auto wideFeatures = arrayOf({2, 4}, DataType::float32, {});
    auto extra = arrayOf({1}, DataType::float32, {0});
    struct Case {
        const char* what;
        FeatureDictionary inputs;
        Code code;
        std::vector<std::string> parts;
    } cases[] = {
        {"unknown name", {{"features", features}, {"tokens", tokens}, {"tokenz", extra}}, Code::unknownInput,
         {"two_io", "tokenz"}},
        {"missing input", {{"features", features}}, Code::missingInput, {"two_io", "tokens"}},
        {"wrong shape", {{"features", wideFeatures}, {"tokens", tokens}}, Code::wrongShape,
         {"two_io", "features", "[2, 4]", "[2, 3]"}},
        {"wrong element type", {{"features", features}, {"tokens", floatTokens}}, Code::wrongElementType,
         {"two_io", "tokens", "int32", "float32"}},
    };
    for (const auto& c : cases) {
        // The cases share one assertion line, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.what);
        expectModelError([&] { model->prediction(DictionaryFeatureProvider(c.inputs)); }, c.code, c.parts);
    }
}

TEST_F(TwoIoModel, ReportsBadOutputBackings) {
    const FeatureDictionary inputs = {{"features", features}, {"tokens", tokens}};
    PredictionOptions unknown;
    // The inputs are valid in all three calls, which leaves the backing as the cause of the error.
    // This one has the right shape and type under a name the model does not have.
    unknown.outputBackings = {{"scaledd", arrayOf({2, 3}, DataType::float32, {})}};
    expectModelError([&] { model->prediction(DictionaryFeatureProvider(inputs), unknown); }, Code::unknownOutput,
                     {"scaledd"});
    PredictionOptions wrongType;
    wrongType.outputBackings = {{"scaled", arrayOf({2, 3}, DataType::float16, {})}};
    expectModelError([&] { model->prediction(DictionaryFeatureProvider(inputs), wrongType); },
                     Code::wrongElementType, {"scaled"});
    PredictionOptions wrongShape;
    // [3, 2] holds six elements just like [2, 3], so a matching element count is not enough: the
    // dimensions themselves must agree.
    wrongShape.outputBackings = {{"scaled", arrayOf({3, 2}, DataType::float32, {})}};
    expectModelError([&] { model->prediction(DictionaryFeatureProvider(inputs), wrongShape); }, Code::wrongShape,
                     {"scaled"});
}

TEST_F(TwoIoModel, RunsFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    // One slot per thread, so the threads write to different elements and need no lock.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; the
        // rest is shared by reference and must outlive the join below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // The inputs depend on thread and iteration, so results mixed up between
                // concurrent calls would show. For t = 3 and i = 5, scaled must be {6, 10, 0, 0,
                // 0, 2} and shifted {4, 6, 1}.
                auto x = arrayOf({2, 3}, DataType::float32, {double(t), double(i), 0, 0, 0, 1});
                auto y = arrayOf({1, 3}, DataType::int32, {double(t), double(i), 0});
                auto out = model->prediction(DictionaryFeatureProvider({{"features", x}, {"tokens", y}}));
                if (valuesOf(*out.multiArrayValue("scaled")) != std::vector<double>{2.0 * t, 2.0 * i, 0, 0, 0, 2} ||
                    valuesOf(*out.multiArrayValue("shifted")) != std::vector<double>{t + 1.0, i + 1.0, 1}) {
                    ++failures[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    // The counters may be read only after the joins, which also make the threads' writes visible
    // here.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, (std::vector<int>{0, 0, 0, 0}));
}

TEST(ModelLoad, MissingEmptyAndCorruptFilesAreClearErrors) {
    tvtest::ScratchDir dir;
    expectModelError([&] { Model::load(dir / "Absent.onnx"); }, Code::fileNotFound, {"Absent.onnx"});
    // Opening and closing the stream leaves a file of zero bytes. It is reported with the same
    // code as an absent file, while unreadable content gives loadFailed.
    std::ofstream(dir / "Empty.onnx").close();
    expectModelError([&] { Model::load(dir / "Empty.onnx"); }, Code::fileNotFound, {"Empty.onnx"});
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load opens it.
    std::ofstream(dir / "Garbage.onnx") << "this is not a model";
    expectModelError([&] { Model::load(dir / "Garbage.onnx"); }, Code::loadFailed, {"Garbage"});
}

TEST(ModelLoad, CompiledModelNamesMeanTheOnnxFileAndConfigurationIsKept) {
    ModelConfiguration configuration;
    configuration.computeUnits = ComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    configuration.intraOpThreadCount = 1;
    // The requested extension is replaced: path() reports the .onnx file that was resolved, not
    // the name passed in.
    auto model = Model::load(modelPath("two_io.mlmodelc"), configuration);
    EXPECT_EQ(model->path().filename(), "two_io.onnx");
    EXPECT_EQ(static_cast<int>(model->configuration().computeUnits), 3);
    EXPECT_TRUE(model->configuration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_EQ(Model::load(modelPath("two_io.mlpackage"))->path().filename(), "two_io.onnx");
}

TEST(ModelLoad, ComputeUnitRawValues) {
    // The numbers are pinned one by one because inserting or reordering an enumerator without an
    // explicit value would silently shift those after it.
    EXPECT_EQ(static_cast<int>(ComputeUnits::cpuOnly), 0);
    EXPECT_EQ(static_cast<int>(ComputeUnits::cpuAndGPU), 1);
    EXPECT_EQ(static_cast<int>(ComputeUnits::all), 2);
    EXPECT_EQ(static_cast<int>(ComputeUnits::cpuAndNeuralEngine), 3);
    EXPECT_EQ(computeUnitsName(ComputeUnits::cpuAndNeuralEngine), "cpuAndNeuralEngine");
}

TEST(DynamicModel, SymbolicDimensionsConstraintsAndMetadata) {
    auto model = Model::load(modelPath("dynamic.onnx"));
    const auto& d = model->modelDescription();
    const auto& mel = d.inputDescriptionsByName.at("mel");
    // A symbolic dimension appears as -1 in the shape; its permitted sizes are in the constraint.
    EXPECT_EQ(mel.shape, (std::vector<std::int64_t>{1, 4, -1}));
    EXPECT_EQ(mel.shapeConstraint.type, ShapeConstraint::Type::range);
    // SizeRange holds a lower bound and a length, not two bounds. Here {1, 16} covers 1 to 16, so
    // upperBound is 1 + 16 - 1 = 16.
    EXPECT_EQ(mel.shapeConstraint.sizeRangeForDimension(2), (SizeRange{1, 16}));
    EXPECT_EQ(mel.shapeConstraint.sizeRangeForDimension(2).upperBound(), 16);
    const auto& bias = d.inputDescriptionsByName.at("bias");
    EXPECT_EQ(bias.shapeConstraint.type, ShapeConstraint::Type::enumerated);
    EXPECT_EQ(bias.shapeConstraint.enumeratedShapes, (std::vector<std::vector<std::int64_t>>{{1}, {4}}));
    // For enumerated shapes the range merely spans the smallest and largest size. It includes 2
    // and 3, which are not permitted shapes, so it cannot replace the check against the list.
    EXPECT_EQ(bias.shapeConstraint.sizeRangeForDimension(0), (SizeRange{1, 4}));
    EXPECT_EQ(d.creatorDefinedMetadata.at("sample_rate"), "16000");
    EXPECT_EQ(d.creatorDefinedMetadata.at("purpose"), "fixture");
}

TEST(DynamicModel, ShapesInsideTheConstraintRunAndOthersFail) {
    auto model = Model::load(modelPath("dynamic.onnx"));
    // Twenty ones in four rows of five: each row sums to 5, and adding bias {0, 1, 2, 3} gives {5,
    // 6, 7, 8}.
    auto mel = arrayOf({1, 4, 5}, DataType::float32, std::vector<double>(20, 1.0));
    auto bias = arrayOf({4}, DataType::float32, {0, 1, 2, 3});
    auto out = model->prediction(DictionaryFeatureProvider({{"mel", mel}, {"bias", bias}}));
    EXPECT_EQ(valuesOf(*out.multiArrayValue("summed")), (std::vector<double>{5, 6, 7, 8}));

    // 17 is one more than the upper bound of the last dimension. The message prints the symbolic
    // dimension as a question mark.
    auto longMel = arrayOf({1, 4, 17}, DataType::float32, {});
    expectModelError([&] { model->prediction(DictionaryFeatureProvider({{"mel", longMel}, {"bias", bias}})); },
                     Code::wrongShape, {"mel", "[1, 4, 17]", "[1, 4, ?]"});
    // Size 2 lies between the enumerated sizes 1 and 4 but is not one of them.
    auto oddBias = arrayOf({2}, DataType::float32, {});
    expectModelError([&] { model->prediction(DictionaryFeatureProvider({{"mel", mel}, {"bias", oddBias}})); },
                     Code::wrongShape, {"bias"});
}

TEST(HalfModel, EdgeValuesPassThroughTheRuntimeUnchanged) {
    auto model = Model::load(modelPath("half.onnx"));
    EXPECT_EQ(model->modelDescription().inputDescriptionsByName.at("x").dataType, DataType::float16);
    // In order: the largest finite half (65504), the smallest subnormal, plus and minus infinity,
    // negative zero, and a value near one third.
    const std::uint16_t bits[6] = {0x7bff, 0x0001, 0x7c00, 0xfc00, 0x8000, 0x3555};
    auto x = std::make_shared<MultiArray>(std::vector<std::int64_t>{2, 3}, DataType::float16);
    // Copies raw bits instead of using setValue, so no conversion from double can alter them
    // before the run.
    std::copy(std::begin(bits), std::end(bits), x->data<std::uint16_t>());
    auto out = model->prediction(DictionaryFeatureProvider({{"x", x}}));
    auto y = out.multiArrayValue("y");
    auto y32 = out.multiArrayValue("y32");
    ASSERT_EQ(y->dataType(), DataType::float16);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(y->data<std::uint16_t>()[i], bits[i]);
        // Floating-point comparison treats -0 and 0 as equal, so the sign of zero is checked only
        // by the bit comparison above.
        EXPECT_EQ(y32->data<float>()[i], float16ToFloat(bits[i]));
    }
}

}  // namespace
}  // namespace platform::ml
