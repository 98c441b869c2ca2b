/*
 * Checks the pipeline's helpers one at a time: resizing arrays, finding buckets on disk, planning
 * the prewarm passes, spreading durations, loading models and the table that loads values on
 * demand. The array and planning tests compare against small results worked out by hand. The
 * loader tests use scratch directories with placeholder files. The table tests use threads and
 * atomics to show that a value is loaded once per key and that loads never overlap.
 */
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneLazyTable.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3ModelLoader.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using Pipeline = KokoroAneV3Pipeline;
using Shape = std::vector<std::int64_t>;

std::shared_ptr<platform::ml::MultiArray> ramp16(const Shape& shape) {
    std::int64_t n = 1;
    for (auto d : shape) n *= d;
    std::vector<float> v(static_cast<std::size_t>(n));
    // The values wrap at 1000 to stay in the range where float16 holds every integer exactly.
    for (std::int64_t i = 0; i < n; ++i) v[i] = float(i % 1000);
    return KokoroAneArrays::float16(shape, v);
}

TEST(KokoroAneV3Support, ResizePadsAndCrops) {
    const auto a = ramp16({1, 4, 100});
    const auto padded = Pipeline::resizeLastAxis(*a, 120);
    EXPECT_EQ(padded->shape(), (Shape{1, 4, 120}));
    // Row 3, column 99 of the source is 3 * 100 + 99 = 399. It must keep its row and column
    // although rows are now 120 long, so a flat copy of the data would fail here.
    EXPECT_EQ(padded->value({0, 3, 99}), 399);
    for (std::int64_t j = 100; j < 120; ++j) EXPECT_EQ(padded->value({0, 2, j}), 0);
    const auto cropped = Pipeline::resizeLastAxis(*a, 80);
    EXPECT_EQ(cropped->shape(), (Shape{1, 4, 80}));
    EXPECT_EQ(cropped->value({0, 1, 79}), 179);
}

TEST(KokoroAneV3Support, ResizeReadsAStridedSource) {
    const auto a = ramp16({1, 400});
    platform::ml::MultiArray view(a->dataPointer(), {1, 200}, DataType::float16, {400, 2});
    const auto out = Pipeline::resizeLastAxis(view, 200);
    // A stride of 2 puts element 7 of the view at element 14 of the buffer.
    EXPECT_EQ(out->value({0, 7}), 14);
}

TEST(KokoroAneV3Support, ResizeRefusesOtherArrays) {
    const auto f32 = KokoroAneArrays::float32({1, 10}, std::vector<float>(10, 0.0f));
    // In order: float32 data, a first dimension of 2, four dimensions, and a target length of 0.
    const std::vector<std::pair<std::shared_ptr<platform::ml::MultiArray>, std::int64_t>> cases{
        {f32, 5}, {ramp16({2, 10}), 5}, {ramp16({1, 1, 1, 10}), 5}, {ramp16({1, 10}), 0}};
    for (const auto& [array, length] : cases) {
        try {
            Pipeline::resizeLastAxis(*array, length);
            ADD_FAILURE() << array->describe();
        } catch (const KokoroAneV3Error& e) {
            EXPECT_EQ(e, KokoroAneV3Error::invalidInput("Invalid resize shape"));
        }
    }
}

TEST(KokoroAneV3Support, DiscoveryReadsNumberedModelFiles) {
    tvtest::ScratchDir dir;
    for (const auto* name : {"KokoroDecoderPre_120.onnx", "KokoroDecoderPre_80.onnx", "KokoroDecoderPre_.onnx",
                             "KokoroDecoderPre_x.onnx", "KokoroDecoderPre_90.bin", "KokoroAlbert_16.onnx"}) {
        std::ofstream(dir / name) << "x";
    }
    // The result is sorted by number, as text order would put 120 before 80. Names with no number,
    // another extension or another prefix are skipped.
    EXPECT_EQ(Pipeline::discoverBuckets(dir.path(), "KokoroDecoderPre_"), (Shape{80, 120}));
    EXPECT_THROW(Pipeline::discoverBuckets(dir / "missing", "KokoroDecoderPre_"), std::filesystem::filesystem_error);
}

TEST(KokoroAneV3Support, PrewarmShapesRepeatTheShorterList) {
    using CU = platform::ml::ComputeUnits;
    using Plan = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // With no decoder buckets the plan uses 120 and then 200, and repeats the last value for the
    // third Albert bucket. The 48 bucket is run with 47 tokens on the neural engine but with 48 on
    // the CPU.
    EXPECT_EQ(Pipeline::prewarmShapes({32, 48, 64}, {}, CU::cpuAndNeuralEngine),
              (Plan{{32, 120}, {47, 200}, {64, 200}}));
    EXPECT_EQ(Pipeline::prewarmShapes({32, 48, 64}, {}, CU::cpuOnly), (Plan{{32, 120}, {48, 200}, {64, 200}}));
    EXPECT_EQ(Pipeline::prewarmShapes({16}, {100, 140}, CU::cpuOnly), (Plan{{16, 100}, {16, 140}}));
    EXPECT_TRUE(Pipeline::prewarmShapes({}, {100}, CU::cpuOnly).empty());
}

TEST(KokoroAneV3Support, UniformDurationsAndNextBucket) {
    // 10 frames over 3 tokens leave a remainder of 1, which goes to the first token. With 0 tokens
    // there is nothing to divide by, and the result is empty.
    EXPECT_EQ(Pipeline::uniformDurations(3, 10), (std::vector<std::int32_t>{4, 3, 3}));
    EXPECT_TRUE(Pipeline::uniformDurations(0, 10).empty());
    // 140 would be the first bucket to hold 130 frames, but it is in the excluded set.
    EXPECT_EQ(Pipeline::nextBucket(130, {100, 120, 140, 160}, {140}), 160);
    EXPECT_EQ(Pipeline::nextBucket(170, {100, 120, 140, 160}, {}), std::nullopt);
    EXPECT_EQ(Pipeline::nextBucket(120, {100, 120, 140}, {}), 120);
    EXPECT_EQ(Pipeline::v3ModelName(KokoroAneStage::Case::postAlbert), "PostAlbert");
    EXPECT_EQ(Pipeline::v3ModelName(KokoroAneStage::Case::tail), "Tail");
}

TEST(KokoroAneV3Support, LoaderNamesAMissingModel) {
    tvtest::ScratchDir dir;
    try {
        loadOrCompileCoreMLModel(dir.path(), "KokoroAlbert_16", platform::ml::ComputeUnits::cpuOnly, false);
        FAIL();
    } catch (const KokoroAneV3Error& e) {
        EXPECT_EQ(e, KokoroAneV3Error::missingModel("KokoroAlbert_16"));
    }
}

TEST(KokoroAneV3Support, DamagedModelFailsToLoadAndStaysOnDisk) {
    tvtest::ScratchDir dir;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader reads it.
    std::ofstream(dir / "KokoroTail_v2.onnx") << "not a model";
    EXPECT_ANY_THROW(loadOrCompileCoreMLModel(dir.path(), "KokoroTail_v2", platform::ml::ComputeUnits::cpuOnly, true));
    EXPECT_TRUE(std::filesystem::exists(dir / "KokoroTail_v2.onnx"));
}

TEST(KokoroAneLazyTable, OneLoadPerKeyAndFailuresRemembered) {
    KokoroAneLazyTable<int, int> table;
    std::atomic<int> loads{0};
    std::atomic<bool> release{false};
    const auto slow = [&] {
        // The loader stays busy until release is set, which gives the second thread time to ask
        // for the same key during the load.
        ++loads;
        while (!release) std::this_thread::yield();
        return 7;
    };
    int a = 0, b = 0;
    std::thread first([&] { a = table.value(1, slow); });
    std::thread second([&] { b = table.value(1, slow); });
    while (loads == 0) std::this_thread::yield();
    // isLoaded must answer at once while a load is running. If it waited for the load, release
    // would never be set and the test would hang.
    EXPECT_FALSE(table.isLoaded(1));
    release = true;
    first.join();
    second.join();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
    EXPECT_TRUE(table.isLoaded(1));

    int failing = 0;
    const auto fail = [&]() -> int {
        ++failing;
        throw std::runtime_error("boom");
    };
    EXPECT_THROW(table.value(2, fail), std::runtime_error);
    EXPECT_TRUE(table.hasFailed(2));
    // The second call throws the remembered failure without running the loader, so failing stays
    // at 1.
    EXPECT_THROW(table.value(2, fail), std::runtime_error);
    EXPECT_EQ(failing, 1);
}

TEST(KokoroAneLazyTable, LoadsOfDifferentKeysRunOneAtATime) {
    KokoroAneLazyTable<int, int> table;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::vector<int> order;
    std::mutex orderMutex;
    const auto load = [&](int key) {
        // key is captured by value because the returned function runs after load has returned,
        // when its parameter is gone.
        return [&, key] {
            const int now = ++running;
            most = std::max(most.load(), now);
            // The pause keeps each load running long enough for an overlapping one to raise
            // running to 2.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                std::lock_guard lock(orderMutex);
                order.push_back(key);
            }
            --running;
            return key;
        };
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) threads.emplace_back([&, k] { EXPECT_EQ(table.value(k, load(k)), k); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(most, 1);
    EXPECT_EQ(order.size(), 4u);
}

}  // namespace
}  // namespace ombrisonic
