#pragma once
// Small helpers for the model tests: arrays from values, error expectations.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestSupport.h"
#include "platform/ml/ML.h"

namespace platform::ml::testing {

inline std::shared_ptr<MultiArray> arrayOf(std::vector<std::int64_t> shape, DataType type,
                                           const std::vector<double>& values) {
    auto array = std::make_shared<MultiArray>(std::move(shape), type);
    for (std::size_t i = 0; i < values.size(); ++i) array->setValue(static_cast<std::int64_t>(i), values[i]);
    return array;
}

inline std::vector<double> valuesOf(const MultiArray& array) {
    std::vector<double> values;
    for (std::int64_t i = 0; i < array.count(); ++i) values.push_back(array.value(i));
    return values;
}

inline std::filesystem::path modelPath(const std::string& file) { return tvtest::fixturePath("models/" + file); }

// Runs f and checks it throws ModelError with the code and a message containing each part.
template <typename F>
void expectModelError(F&& f, ModelError::Code code, std::vector<std::string> messageParts = {}) {
    try {
        f();
        ADD_FAILURE() << "expected a ModelError";
    } catch (const ModelError& e) {
        EXPECT_EQ(e.code(), code) << e.what();
        for (const auto& part : messageParts) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

// two_io.onnx with a valid pair of inputs: features float32 [2,3] = 1..6, tokens int32 [1,3] = 7, 8, 9.
class TwoIoFixture : public ::testing::Test {
protected:
    std::shared_ptr<Model> model = Model::load(modelPath("two_io.onnx"));
    std::shared_ptr<MultiArray> features = arrayOf({2, 3}, DataType::float32, {1, 2, 3, 4, 5, 6});
    std::shared_ptr<MultiArray> tokens = arrayOf({1, 3}, DataType::int32, {7, 8, 9});
};

}  // namespace platform::ml::testing
