/*
 * Checks that a stateful model keeps its memory in a ModelState passed to each prediction. The
 * model used here adds its input to the state acc, returns the sum as total and counts runs in
 * steps. The tests cover how states are described, how they carry over, how their two arrays
 * alternate, and what a failed call leaves behind.
 */
#include <gtest/gtest.h>

#include "ModelTestSupport.h"

namespace platform::ml {
namespace {

using testing::arrayOf;
using testing::expectModelError;
using testing::modelPath;
using testing::valuesOf;

TEST(ModelState, StatesAreDescribedApartFromInputsAndOutputs) {
    auto model = Model::load(modelPath("stateful.onnx"));
    const auto& d = model->modelDescription();
    EXPECT_TRUE(d.isStateful());
    EXPECT_EQ(d.inputNames, (std::vector<std::string>{"x"}));
    EXPECT_EQ(d.outputNames, (std::vector<std::string>{"total"}));
    EXPECT_EQ(d.stateDescriptionsByName.at("acc").shape, (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(d.stateDescriptionsByName.at("steps").dataType, DataType::int32);
    // The names come out sorted, because stateNames() walks a std::map.
    EXPECT_EQ(model->makeState()->stateNames(), (std::vector<std::string>{"acc", "steps"}));
}

TEST(ModelState, StateIsCarriedAcrossThreePredictions) {
    auto model = Model::load(modelPath("stateful.onnx"));
    auto state = model->makeState();
    auto x = arrayOf({1, 3}, DataType::float32, {1, 2, 3});
    for (int step = 1; step <= 3; ++step) {
        auto out = model->prediction(DictionaryFeatureProvider({{"x", x}}), *state);
        // With acc starting at zero and the same x each time, the total is x times the step: the
        // second run gives {2, 4, 6}.
        EXPECT_EQ(valuesOf(*out.multiArrayValue("total")), (std::vector<double>{1.0 * step, 2.0 * step, 3.0 * step}));
        // The updated states must not show up among the output features.
        EXPECT_EQ(out.featureNames(), std::set<std::string>{"total"});
    }
    EXPECT_EQ(valuesOf(*state->multiArrayForState("acc")), (std::vector<double>{3, 6, 9}));
    EXPECT_EQ(valuesOf(*state->multiArrayForState("steps")), (std::vector<double>{3}));

    // A second state starts again from zeros.
    auto fresh = model->makeState();
    auto out = model->prediction(DictionaryFeatureProvider({{"x", x}}), *fresh);
    EXPECT_EQ(valuesOf(*out.multiArrayValue("total")), (std::vector<double>{1, 2, 3}));
}

TEST(ModelState, StateArraysCanBeWrittenBetweenPredictions) {
    auto model = Model::load(modelPath("stateful.onnx"));
    auto state = model->makeState();
    auto acc = state->multiArrayForState("acc");
    EXPECT_EQ(valuesOf(*acc), (std::vector<double>{0, 0, 0}));
    // Writes into the live array, so the next prediction starts from 100 and its first total is
    // 100 + 1 = 101.
    acc->setValue(0, 100.0);
    auto x = arrayOf({1, 3}, DataType::float32, {1, 1, 1});
    model->prediction(DictionaryFeatureProvider({{"x", x}}), *state);
    // The result went into the spare array, which is live now; the next
    // prediction writes the first array again: nothing is copied per step.
    auto afterOne = state->multiArrayForState("acc");
    // Compares the pointers, not the contents: the live array must be a different object.
    EXPECT_NE(afterOne, acc);
    EXPECT_EQ(valuesOf(*afterOne), (std::vector<double>{101, 1, 1}));
    model->prediction(DictionaryFeatureProvider({{"x", x}}), *state);
    EXPECT_EQ(state->multiArrayForState("acc"), acc);
    EXPECT_EQ(valuesOf(*acc), (std::vector<double>{102, 2, 2}));
    // The array that is no longer live keeps the previous step's values. A caller holding it has
    // no lasting snapshot, since the arrays swap roles with each prediction.
    EXPECT_EQ(valuesOf(*afterOne), (std::vector<double>{101, 1, 1}));
}

TEST(ModelState, ErrorsLeaveTheStateUnchanged) {
    auto model = Model::load(modelPath("stateful.onnx"));
    auto x = arrayOf({1, 3}, DataType::float32, {1, 2, 3});
    expectModelError([&] { model->prediction(DictionaryFeatureProvider({{"x", x}})); },
                     ModelError::Code::missingState, {"stateful"});
    auto state = model->makeState();
    // One successful run first gives acc the values {1, 2, 3}, so a reset to zeros would be
    // noticed as well as a stray update.
    model->prediction(DictionaryFeatureProvider({{"x", x}}), *state);
    auto badX = arrayOf({1, 4}, DataType::float32, {});
    expectModelError([&] { model->prediction(DictionaryFeatureProvider({{"x", badX}}), *state); },
                     ModelError::Code::wrongShape);
    // The rejected call must neither change the live array nor make the spare one live.
    EXPECT_EQ(valuesOf(*state->multiArrayForState("acc")), (std::vector<double>{1, 2, 3}));
    expectModelError([&] { state->multiArrayForState("nope"); }, ModelError::Code::unknownState, {"nope"});
}

}  // namespace
}  // namespace platform::ml
