/*
 * Checks a manager that combines microphone and reference audio, either whole through process or
 * piece by piece through the streams it makes. The fixture model subtracts the reference from the
 * microphone, so the expected samples are simple to work out. A stream runs behind its input:
 * enhance returns what is ready, flush gives the rest, and reset clears what earlier calls left
 * behind. Other tests cover refused input and models, and two threads sharing one stream.
 */
#include "ombrisonic/aux/LocalVqe.h"

#include "TestSupport.h"
#include "platform/concurrency/CancellationError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using ombrisonic::LocalVqeChunk;
using ombrisonic::LocalVqeConfig;
using ombrisonic::LocalVqeError;
using ombrisonic::LocalVqeManager;

std::filesystem::path vqeFolder() { return tvtest::fixturePath("aux/localvqe"); }

LocalVqeManager vqeManager(LocalVqeChunk chunk) {
    return LocalVqeManager(LocalVqeConfig{ombrisonic::LocalVqeVariant::v13, chunk}, vqeFolder());
}

// The pattern repeats every 101 samples, which divides neither 256 nor 4,096, so output shifted by
// one chunk would not match. For example, sample 1 is scale * 37 / 101.
std::vector<float> vqeSignal(std::size_t count, float scale) {
    std::vector<float> s(count);
    for (std::size_t i = 0; i < count; ++i) s[i] = scale * static_cast<float>((i * 37) % 101) / 101.0F;
    return s;
}

struct LengthCase {
    LocalVqeChunk chunk;
    std::size_t input;
    std::size_t fromEnhance;
    std::size_t fromFlush;
};

TEST(LocalVqeStream, OutputLengthsFollowTheCallsAndTheDelay) {
    // In the second case 1,000 samples fill three chunks of 256, or 768. Output trails by 256, so
    // enhance gives 512 and flush the other 488. With 255 samples no chunk fills and everything
    // comes from flush.
    for (const auto& c : {LengthCase{LocalVqeChunk::realtime16ms, 255, 0, 255},
                          LengthCase{LocalVqeChunk::realtime16ms, 1000, 512, 488},
                          LengthCase{LocalVqeChunk::batch256ms, 4096, 3840, 256}}) {
        // The manager is a temporary that is gone after this statement, so the stream must keep
        // alive whatever it still uses.
        auto stream = vqeManager(c.chunk).makeStream();
        const auto mic = vqeSignal(c.input, 1.0F);
        const auto ref = vqeSignal(c.input, 0.25F);
        const auto first = stream->enhance(mic, ref);
        const auto rest = stream->flush();
        EXPECT_EQ(first.size(), c.fromEnhance) << c.input;
        EXPECT_EQ(rest.size(), c.fromFlush) << c.input;
        EXPECT_TRUE(stream->flush().empty());
    }
}

TEST(LocalVqeManager, ProcessReturnsExactlyMicMinusReference) {
    for (auto chunk : {LocalVqeChunk::realtime16ms, LocalVqeChunk::batch256ms}) {
        auto manager = vqeManager(chunk);
        // 10,000 is a multiple of neither 256 nor 4,096, so the partly filled last chunk must also
        // come out, at its true length.
        const auto mic = vqeSignal(10000, 1.0F);
        const auto ref = vqeSignal(10000, 0.5F);
        const auto out = manager.process(mic, ref);
        ASSERT_EQ(out.size(), mic.size());
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], mic[i] - ref[i]) << i;
        EXPECT_EQ(manager.process(mic), mic);
    }
}

TEST(LocalVqeStream, ResetMakesTheNextSignalLikeAFreshStream) {
    auto manager = vqeManager(LocalVqeChunk::realtime16ms);
    auto stream = manager.makeStream();
    EXPECT_EQ(stream->stateCount(), 2U);
    const auto mic = vqeSignal(700, 1.0F);
    const std::vector<float> zeros(700, 0.0F);
    // 900 samples fill three chunks and leave 132 waiting. If reset kept those, the next 700 would
    // complete three chunks instead of two, and the output would differ from a fresh stream's.
    stream->enhance(vqeSignal(900, 0.7F), std::vector<float>(900, 0.0F));
    stream->reset();
    auto again = stream->enhance(mic, zeros);
    auto fresh = manager.makeStream()->enhance(mic, zeros);
    EXPECT_EQ(again, fresh);
}

TEST(LocalVqeErrors, LengthsModelsAndMissingModel) {
    auto stream = vqeManager(LocalVqeChunk::realtime16ms).makeStream();
    try {
        stream->enhance(std::vector<float>(3), std::vector<float>(2));
        FAIL();
    } catch (const LocalVqeError& error) {
        EXPECT_STREQ(error.what(), "LocalVQE mic (3) and reference (2) sample counts differ");
    }
    struct Case {
        const char* file;
        const char* text;
    };
    for (const auto& c : {Case{"vqe_no_state.onnx", "model exposes no in_*/out_* state tensors"},
                          Case{"vqe_unpaired.onnx", "state 'delay' has no matching output"},
                          Case{"vqe_wrong_size.onnx", "model consumes 512 samples per call, expected 256"}}) {
        // Construction stays outside the try block because a bad state layout is expected to
        // surface in makeStream, not here.
        LocalVqeManager manager(LocalVqeConfig{ombrisonic::LocalVqeVariant::v13, LocalVqeChunk::realtime16ms},
                                platform::ml::Model::load(vqeFolder() / c.file));
        try {
            manager.makeStream();
            FAIL() << c.file;
        } catch (const LocalVqeError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Failed to load LocalVQE model: ") + c.text);
        }
    }
    LocalVqeManager empty(LocalVqeConfig{}, std::shared_ptr<platform::ml::Model>{});
    EXPECT_THROW(empty.process(std::vector<float>(10)), LocalVqeError);
    EXPECT_THROW(vqeManager(LocalVqeChunk::batch256ms).process(std::filesystem::path("/nonexistent.wav"), std::nullopt),
                 std::exception);
}

TEST(LocalVqeStream, AStoppedCallThrowsAndLeavesTheFirstCallsWorkIntact) {
    auto stream = vqeManager(LocalVqeChunk::realtime16ms).makeStream();
    const auto mic = vqeSignal(256 * 200, 1.0F);
    const std::vector<float> zeros(mic.size(), 0.0F);
    std::atomic<int> finished{0};
    std::vector<float> firstOut;
    std::jthread first([&] {
        firstOut = stream->enhance(mic, zeros);
        finished = 1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::stop_source stopper;
    std::atomic<bool> cancelled{false};
    std::jthread second([&] {
        try {
            stream->enhance(mic, zeros, stopper.get_token());
        } catch (const platform::CancellationError&) {
            cancelled = true;
        }
    });
    stopper.request_stop();
    // firstOut is a plain vector written by the first thread, so it may be read only after this
    // join.
    first.join();
    second.join();
    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(firstOut.size(), mic.size() - 256);
    // Whether the second call was still waiting or not, a stopped call throws.
    EXPECT_TRUE(cancelled.load());
    // The stream is usable afterwards and the first call's tail is intact.
    EXPECT_EQ(stream->flush().size(), 256U);
}

}  // namespace
