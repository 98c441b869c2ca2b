/*
 * Checks PreparedPrediction, which binds a model's arrays once in its constructor and can then be
 * run repeatedly. Callers change the bound arrays in place, call run, and read outputs by an index
 * looked up by name. The tests compare its results and errors with those of an ordinary
 * prediction, including backings and state carried between runs. The last two cover the run
 * counters that both kinds of call share, and a second Model with its own session.
 */
#include <gtest/gtest.h>

#include "ModelTestSupport.h"

namespace platform::ml {
namespace {

using testing::arrayOf;
using testing::expectModelError;
using testing::modelPath;
using testing::valuesOf;
using Code = ModelError::Code;

class PreparedTwoIo : public testing::TwoIoFixture {
protected:
    // Base class members are initialized first, so features and tokens already exist here. The
    // provider refers to the same arrays, which is what lets a test change an input after binding.
    DictionaryFeatureProvider input{{{"features", features}, {"tokens", tokens}}};
};

TEST_F(PreparedTwoIo, EachRunReadsTheBoundArraysCurrentContents) {
    PreparedPrediction prepared(*model, input);
    // Indices can be looked up before the first run and reused for later ones.
    const std::size_t scaled = prepared.outputIndex("scaled");
    const std::size_t shifted = prepared.outputIndex("shifted");
    ASSERT_NE(scaled, PreparedPrediction::npos);
    EXPECT_EQ(prepared.outputIndex("absent"), PreparedPrediction::npos);
    // The not-found index is accepted and gives null, so an unchecked failed lookup shows up as a
    // null array.
    EXPECT_EQ(prepared.output(PreparedPrediction::npos), nullptr);

    prepared.run();
    const auto scaledArray = prepared.output(scaled);
    EXPECT_EQ(valuesOf(*scaledArray), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(valuesOf(*prepared.output(shifted)), (std::vector<double>{8, 9, 10}));

    // Written straight into the bound arrays with no new binding: 50 doubles to 100, and -1 plus 1
    // gives 0.
    features->setValue(0, 50.0);
    tokens->setValue(2, -1.0);
    prepared.run();
    EXPECT_EQ(prepared.output(scaled), scaledArray);  // fixed shapes: the same array every run
    // Read through the pointer taken after the first run. A caller who needs to keep one run's
    // results must copy them before the next run.
    EXPECT_EQ(valuesOf(*scaledArray), (std::vector<double>{100, 4, 6, 8, 10, 12}));
    EXPECT_EQ(valuesOf(*prepared.output(shifted)), (std::vector<double>{8, 9, 0}));
}

TEST_F(PreparedTwoIo, BackingsAndStridedInputsAsInAPrediction) {
    auto padded = std::make_shared<MultiArray>(std::vector<std::int64_t>{2, 3}, DataType::float32,
                                               std::vector<std::int64_t>{16, 1});
    // Fills the padding as well; the loop below rewrites only the six real elements before each
    // run.
    for (int i = 0; i < 32; ++i) padded->data<float>()[i] = 1000.0f;
    auto backing = std::make_shared<MultiArray>(std::vector<std::int64_t>{2, 3}, DataType::float32);
    PredictionOptions options;
    options.outputBackings = {{"scaled", backing}, {"shifted", tokens}};  // the second aliases an input
    // The provider is a temporary that is gone before the first run, so what run uses must have
    // been taken from it during construction.
    PreparedPrediction prepared(*model, DictionaryFeatureProvider({{"features", padded}, {"tokens", tokens}}),
                                options);
    for (int run = 1; run <= 2; ++run) {
        // Run 1 feeds 0 to 5 and expects 0 to 10 in steps of 2; run 2 feeds twice that and expects
        // 0 to 20 in steps of 4.
        for (int i = 0; i < 6; ++i) padded->setValue(i, i * run);
        prepared.run();
        EXPECT_EQ(prepared.output(prepared.outputIndex("scaled")), backing);
        EXPECT_EQ(valuesOf(*backing), (std::vector<double>{0, 2.0 * run, 4.0 * run, 6.0 * run, 8.0 * run, 10.0 * run}));
    }
    // Each run adds 1 to the same array: 7, 8, 9 becomes 8, 9, 10 and then 9, 10, 11.
    EXPECT_EQ(valuesOf(*tokens), (std::vector<double>{9, 10, 11}));  // read, then written, each run
}

TEST_F(PreparedTwoIo, RejectsWhatAPredictionRejects) {
    // No run is called in this test: the constructor itself must throw, so a bad binding is found
    // before the first run.
    expectModelError([&] { PreparedPrediction(*model, DictionaryFeatureProvider({{"features", features}})); },
                     Code::missingInput, {"two_io", "tokens"});
    auto wrong = arrayOf({3, 2}, DataType::float32, {});
    expectModelError(
        [&] { PreparedPrediction(*model, DictionaryFeatureProvider({{"features", wrong}, {"tokens", tokens}})); },
        Code::wrongShape, {"features"});
    auto stateful = Model::load(modelPath("stateful.onnx"));
    // A stateful model has to be given a state when it is prepared.
    expectModelError([&] { PreparedPrediction(*stateful, DictionaryFeatureProvider({{"x", features}})); },
                     Code::missingState);
}

TEST(PreparedStateful, CarriesTheStateAcrossRunsWithoutCopies) {
    auto model = Model::load(modelPath("stateful.onnx"));
    auto state = model->makeState();
    auto x = arrayOf({1, 3}, DataType::float32, {1, 2, 3});
    PreparedPrediction prepared(*model, DictionaryFeatureProvider({{"x", x}}), *state);
    // Taken before the first run so that the identity checks below can tell which array currently
    // holds the state.
    const auto first = state->multiArrayForState("acc");
    for (int step = 1; step <= 3; ++step) {
        prepared.run();
        // The state adds x once per run, so the total after step 3 is {3, 6, 9}.
        EXPECT_EQ(valuesOf(*prepared.output(prepared.outputIndex("total"))),
                  (std::vector<double>{1.0 * step, 2.0 * step, 3.0 * step}));
    }
    EXPECT_EQ(valuesOf(*state->multiArrayForState("acc")), (std::vector<double>{3, 6, 9}));
    EXPECT_EQ(valuesOf(*state->multiArrayForState("steps")), (std::vector<double>{3}));
    // A run leaves the new state in another array, and the next run switches back. Fetch the state
    // array again after each run, because an older pointer may refer to the previous values.
    EXPECT_NE(state->multiArrayForState("acc"), first);  // an odd number of swaps
    // An ordinary prediction continues the same state.
    model->prediction(DictionaryFeatureProvider({{"x", x}}), *state);
    EXPECT_EQ(valuesOf(*state->multiArrayForState("acc")), (std::vector<double>{4, 8, 12}));
    // The fourth run makes the number of swaps even, so the first array is current again.
    EXPECT_EQ(state->multiArrayForState("acc"), first);
}

TEST(ModelRunStatistics, CountsEveryRunCallUntilReset) {
    auto model = Model::load(modelPath("multi.first.onnx"));
    EXPECT_EQ(model->runStatistics().calls, 0u);
    auto x = arrayOf({1, 2}, DataType::float32, {1, 2});
    const DictionaryFeatureProvider input({{"x", x}});
    model->prediction(input);
    PreparedPrediction prepared(*model, input);
    prepared.run();
    prepared.run();
    const auto statistics = model->runStatistics();
    // One prediction and two prepared runs. Constructing the PreparedPrediction adds nothing.
    EXPECT_EQ(statistics.calls, 3u);
    EXPECT_GT(statistics.time.count(), 0);
    // A prediction rejected before the runtime is not counted.
    expectModelError([&] { model->prediction(DictionaryFeatureProvider()); }, Code::missingInput);
    EXPECT_EQ(model->runStatistics().calls, 3u);
    model->resetRunStatistics();
    EXPECT_EQ(model->runStatistics().calls, 0u);
    EXPECT_EQ(model->runStatistics().time.count(), 0);
}

TEST(ModelOwnSession, SameFileFunctionAndResultsWithItsOwnStatistics) {
    ModelConfiguration configuration;
    // Picks one function of the file; its name is appended to the model's name, giving
    // multi.first.
    configuration.functionName = "first";
    configuration.intraOpThreadCount = 1;
    const auto shared = Model::load(modelPath("multi.onnx"), configuration);
    const auto own = shared->withOwnSession();
    // A distinct Model object, although path, configuration and description match.
    ASSERT_NE(own, shared);
    EXPECT_EQ(own->name(), "multi.first");
    EXPECT_EQ(own->path(), shared->path());
    EXPECT_EQ(own->configuration().intraOpThreadCount, 1);
    EXPECT_EQ(own->modelDescription().inputNames, shared->modelDescription().inputNames);
    EXPECT_EQ(own->modelDescription().outputNames, shared->modelDescription().outputNames);
    const DictionaryFeatureProvider input({{"x", arrayOf({1, 2}, DataType::float32, {1, 2})}});
    const auto a = shared->prediction(input);
    const auto b = own->prediction(input);
    for (const std::string& name : shared->modelDescription().outputNames) {
        EXPECT_EQ(valuesOf(*b.multiArrayValue(name)), valuesOf(*a.multiArrayValue(name))) << name;
    }
    // With a common counter both would read 2 after the two predictions.
    EXPECT_EQ(shared->runStatistics().calls, 1u);
    EXPECT_EQ(own->runStatistics().calls, 1u);
}

}  // namespace
}  // namespace platform::ml
