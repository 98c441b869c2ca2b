// Overhead of platform/ml per prediction: the fixture models do almost no
// arithmetic, so the rate measured is our boundary cost plus the runtime's.

#include <benchmark/benchmark.h>

#include "TestSupport.h"
#include "platform/ml/ML.h"

namespace {

using namespace platform::ml;

std::shared_ptr<MultiArray> filled(std::vector<std::int64_t> shape, DataType type,
                                   std::vector<std::int64_t> strides = {}) {
    auto array = strides.empty() ? std::make_shared<MultiArray>(std::move(shape), type)
                                 : std::make_shared<MultiArray>(std::move(shape), type, std::move(strides));
    for (std::int64_t i = 0; i < array->count(); ++i) array->setValue(i, static_cast<double>(i));
    return array;
}

ModelConfiguration singleThreaded() {
    ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    return configuration;
}

// Two inputs, two outputs, runtime-allocated results.
void BM_Prediction(benchmark::State& state) {
    auto model = Model::load(tvtest::fixturePath("models/two_io.onnx"), singleThreaded());
    DictionaryFeatureProvider input({{"features", filled({2, 3}, DataType::float32)},
                                     {"tokens", filled({1, 3}, DataType::int32)}});
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(input));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Prediction);

// Same, with padded inputs packed at the boundary and results in caller backings.
void BM_PredictionPaddedWithBackings(benchmark::State& state) {
    auto model = Model::load(tvtest::fixturePath("models/two_io.onnx"), singleThreaded());
    DictionaryFeatureProvider input({{"features", filled({2, 3}, DataType::float32, {16, 1})},
                                     {"tokens", filled({1, 3}, DataType::int32, {16, 1})}});
    PredictionOptions options;
    options.outputBackings = {{"scaled", filled({2, 3}, DataType::float32)},
                              {"shifted", filled({1, 3}, DataType::int32, {16, 1})}};
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(input, options));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PredictionPaddedWithBackings);

// A stateful model: states fed in and copied back every step.
void BM_StatefulPrediction(benchmark::State& state) {
    auto model = Model::load(tvtest::fixturePath("models/stateful.onnx"), singleThreaded());
    auto modelState = model->makeState();
    DictionaryFeatureProvider input({{"x", filled({1, 3}, DataType::float32)}});
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(input, *modelState));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatefulPrediction);

void BM_Float16Conversion(benchmark::State& state) {
    std::vector<float> source(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<float>(i) * 0.37f - 100.0f;
    std::vector<std::uint16_t> halves(source.size());
    for (auto _ : state) {
        convertFloatToFloat16(source.data(), halves.data(), source.size());
        benchmark::DoNotOptimize(halves.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Float16Conversion)->Arg(128 * 3000);

}  // namespace

BENCHMARK_MAIN();
