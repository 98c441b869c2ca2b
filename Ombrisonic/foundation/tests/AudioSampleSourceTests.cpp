/*
 * Checks sample sources that serve float audio through one copySamples(destination, offset, count)
 * call, whether the samples sit in an array, in bytes in memory or in an open file. Helpers encode
 * known samples as raw float or 16-bit bytes, the latter behind some filler, and the tests read
 * them back and compare. Where the extent of a copy matters, the destination starts out filled
 * with a sentinel, so untouched elements can be told from written ones. Further tests cover
 * refused counts, files that are missing, removed or shortened, and the mapping class used for
 * file bytes.
 */
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"
#include "ombrisonic/foundation/AudioSource.h"
#include "ombrisonic/foundation/DiskBackedAudioSampleSource.h"
#include "ombrisonic/foundation/MappedData.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

using ombrisonic::ArrayAudioSampleSource;
using ombrisonic::AudioSampleSource;
using ombrisonic::DiskBackedAudioSampleSource;
using ombrisonic::MappedData;

// No sample in these tests has this value, so an element that still holds it was not written by
// copySamples.
constexpr float kSentinel = 99.0f;

std::vector<std::uint8_t> floatBytes(const std::vector<float>& samples) {
    // Four bytes per float in the machine's own byte order; memcpy keeps the exact bit patterns,
    // which the bit-for-bit test relies on.
    std::vector<std::uint8_t> bytes(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// Little-endian 16-bit samples after `prefix` bytes of filler.
std::vector<std::uint8_t> pcmBytes(const std::vector<std::int16_t>& samples, std::size_t prefix) {
    // The filler is not zero, so a reader that ignored the offset would return visibly wrong
    // samples.
    std::vector<std::uint8_t> bytes(prefix, 0xAB);
    for (std::int16_t s : samples) {
        // The unsigned copy gives negative samples a plain bit pattern to split: -1 becomes 0xFFFF
        // and yields FF FF, while 3277 (0x0CCD) yields CD 0C.
        const auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

std::filesystem::path writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file is closed before the caller opens the returned path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The kinds of source over the samples 0.1, 0.2, 0.3, 0.4 (pcm16 holds them as
// k * 3276.8), disk-backed ones over bytes in memory and over files.
std::vector<std::pair<const char*, std::shared_ptr<AudioSampleSource>>> fourSampleSources() {
    const std::vector<float> values{0.1f, 0.2f, 0.3f, 0.4f};
    const auto floats = floatBytes(values);
    // Rounded from 3276.8, 6553.6, 9830.4 and 13107.2, so a decoded sample is off by at most 0.4 /
    // 32768, about 0.000012. The odd prefix of 3 puts the 16-bit samples at odd offsets.
    const auto pcm = pcmBytes({3277, 6554, 9830, 13107}, 3);
    tvtest::ScratchDir scratch;  // the open files outlive their names
    using Source = DiskBackedAudioSampleSource;
    return {
        {"array", std::make_shared<ArrayAudioSampleSource>(values)},
        {"float32", std::make_shared<Source>(MappedData::fromBytes(floats), Source::Float32{}, std::nullopt, 4)},
        {"pcm16", std::make_shared<Source>(MappedData::fromBytes(pcm), Source::Pcm16{3}, std::nullopt, 4)},
        {"float32 file",
         std::make_shared<Source>(writeBytes(scratch / "f.raw", floats), Source::Float32{}, std::nullopt, 4)},
        {"pcm16 file", std::make_shared<Source>(writeBytes(scratch / "p.raw", pcm), Source::Pcm16{3}, std::nullopt, 4)},
    };
}

TEST(AudioSampleSource, CopyClampsTheRequestedRange) {
    struct Case {
        std::int64_t offset;
        std::int64_t count;
        std::vector<int> copied;  // indices of source samples expected at the front of the destination
    };
    // The range is cut to what the source holds. {3, 100} has 4 - 3 = 1 sample left, so one
    // element is written and nine keep the sentinel; a negative count copies nothing.
    const Case cases[] = {
        {-5, 10, {0, 1, 2, 3}},  // negative offset counts as 0; elements 4... untouched
        {4, 10, {}},             // offset at the end: nothing
        {7, 1, {}},
        {0, 0, {}},
        {2, -1, {}},
        {1, 2, {1, 2}},
        {3, 100, {3}},
        {0, 4, {0, 1, 2, 3}},
    };
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (const auto& [name, source] : fourSampleSources()) {
        ASSERT_EQ(source->sampleCount(), 4) << name;
        for (const Case& c : cases) {
            // Ten elements are fewer than the 100 one case asks for, so the clamping is also what
            // keeps that copy inside the destination.
            std::vector<float> destination(10, kSentinel);
            source->copySamples(destination.data(), c.offset, c.count);
            for (std::size_t i = 0; i < destination.size(); ++i) {
                if (i < c.copied.size()) {
                    // The tolerance is there for the rounded 16-bit values, which miss the decimal
                    // ones by up to 0.000012.
                    EXPECT_NEAR(destination[i], expected[c.copied[i]], 1e-4) << name << " " << c.offset << "," << c.count;
                } else {
                    EXPECT_EQ(destination[i], kSentinel) << name << " " << c.offset << "," << c.count << " at " << i;
                }
            }
        }
    }
}

TEST(AudioSampleSource, EmptySourcesCopyNothing) {
    ArrayAudioSampleSource array({});
    DiskBackedAudioSampleSource disk(MappedData::fromBytes({}), DiskBackedAudioSampleSource::Float32{}, std::nullopt,
                                     0);
    // The casts give both pointers the same type, without which the braced list has no single
    // element type for the loop.
    for (const AudioSampleSource* source : {static_cast<const AudioSampleSource*>(&array),
                                            static_cast<const AudioSampleSource*>(&disk)}) {
        float destination[2] = {kSentinel, kSentinel};
        source->copySamples(destination, 0, 2);
        EXPECT_EQ(destination[0], kSentinel);
        EXPECT_EQ(source->sampleCount(), 0);
    }
}

TEST(AudioSampleSource, Pcm16ScalesByTwoToTheMinusFifteen) {
    const std::vector<std::int16_t> ints{-32768, 16384, 32767, 0, -1, 1};
    // Dividing a 16-bit integer by 32768 is exact in a float, so the results can be compared with
    // ==. The scale is not symmetric: -32768 gives exactly -1, while 32767 stays just below 1.
    DiskBackedAudioSampleSource source(MappedData::fromBytes(pcmBytes(ints, 44)),
                                       DiskBackedAudioSampleSource::Pcm16{44}, std::nullopt, 6);
    std::vector<float> out(6);
    source.copySamples(out.data(), 0, 6);
    EXPECT_EQ(out, (std::vector<float>{-1.0f, 0.5f, 32767.0f / 32768.0f, 0.0f, -1.0f / 32768.0f, 1.0f / 32768.0f}));
}

TEST(AudioSampleSource, FloatSamplesAreCopiedBitForBit) {
    const std::vector<float> values{-0.0f, 1e-30f, -3.5f, 123456.789f};
    DiskBackedAudioSampleSource source(MappedData::fromBytes(floatBytes(values)),
                                       DiskBackedAudioSampleSource::Float32{}, std::nullopt, 4);
    std::vector<float> out(4);
    source.copySamples(out.data(), 0, 4);
    // Compares the 4 * 4 bytes rather than the values, because -0.0f == 0.0f and a lost sign would
    // otherwise go unnoticed.
    EXPECT_EQ(std::memcmp(out.data(), values.data(), 16), 0);
}

TEST(AudioSampleSource, ArrayCopyMayOverlapItsOwnStorage) {
    ArrayAudioSampleSource source({1, 2, 3, 4, 5});
    // The vector inside the source is not a const object, only reached through a const reference,
    // so writing through the cast is defined.
    auto& storage = const_cast<std::vector<float>&>(source.samples());
    // Reads elements 0 to 3 and writes elements 1 to 4. A plain front-to-back loop would read what
    // it had just written and leave 1, 1, 1, 1, 1, so the copy has to handle overlap as memmove
    // does.
    source.copySamples(storage.data() + 1, 0, 4);  // destination overlaps the source
    EXPECT_EQ(source.samples(), (std::vector<float>{1, 1, 2, 3, 4}));
}

TEST(AudioSampleSource, RefusesCountsBeyondTheData) {
    using Source = DiskBackedAudioSampleSource;
    // Wrapped in lambdas so that construction happens inside EXPECT_THROW. With 8 bytes, three
    // floats need 12; an offset of 2 leaves room for three 16-bit samples, not four; an offset of
    // 9 lies past the end even for zero samples; a negative offset or count is refused as well.
    const std::vector<std::function<void()>> broken = {
        [] { Source(MappedData::fromBytes(std::vector<std::uint8_t>(8)), Source::Float32{}, std::nullopt, 3); },
        [] { Source(MappedData::fromBytes(std::vector<std::uint8_t>(8)), Source::Pcm16{2}, std::nullopt, 4); },
        [] { Source(MappedData::fromBytes(std::vector<std::uint8_t>(8)), Source::Pcm16{9}, std::nullopt, 0); },
        [] { Source(MappedData::fromBytes(std::vector<std::uint8_t>(8)), Source::Pcm16{-1}, std::nullopt, 1); },
        [] { Source(MappedData::fromBytes(std::vector<std::uint8_t>(8)), Source::Float32{}, std::nullopt, -1); },
    };
    for (std::size_t i = 0; i < broken.size(); ++i) EXPECT_THROW(broken[i](), std::invalid_argument) << i;
    // The exact fit is accepted: 9 bytes less 1 of header hold four 16-bit samples.
    EXPECT_NO_THROW(Source(MappedData::fromBytes(std::vector<std::uint8_t>(9)), Source::Pcm16{1}, std::nullopt, 4));
}

TEST(AudioSampleSource, RemoveTemporaryFile) {
    tvtest::ScratchDir scratch;
    const auto path = scratch / "samples.raw";
    std::ofstream(path, std::ios::binary).write("\0\0\0\0", 4);

    // The third argument names the file that removeTemporaryFile deletes, here the same file the
    // samples are read from.
    DiskBackedAudioSampleSource owning(path, DiskBackedAudioSampleSource::Float32{}, path, 1);
    DiskBackedAudioSampleSource copy = owning;  // copies share the open file
    owning.removeTemporaryFile();
    EXPECT_FALSE(std::filesystem::exists(path));
    // Starts at the sentinel, so the 0 expected below must really have been read from the file.
    float sample = kSentinel;
    copy.copySamples(&sample, 0, 1);  // the open file outlives the name
    EXPECT_EQ(sample, 0.0f);
    EXPECT_THROW(copy.removeTemporaryFile(), std::filesystem::filesystem_error);  // already gone

    // Without a temporary path there is nothing to delete, and removal is a quiet no-op instead of
    // an error.
    DiskBackedAudioSampleSource inPlace(MappedData::fromBytes({0, 0}), DiskBackedAudioSampleSource::Pcm16{0},
                                        std::nullopt, 1);
    EXPECT_NO_THROW(inPlace.removeTemporaryFile());
}

TEST(AudioSampleSource, Pcm16FilesReadAcrossTheirConversionBlocks) {
    // A ramp long enough for several blocks of the conversion buffer, after an odd header.
    std::vector<std::int16_t> ramp(70'000);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        // Climbs from -32768 to 32767 and starts over at index 65536, so the ramp passes through
        // the full 16-bit range.
        ramp[i] = static_cast<std::int16_t>(static_cast<int>(i % 65536) - 32768);
    }
    const auto bytes = pcmBytes(ramp, 45);
    tvtest::ScratchDir scratch;
    using Source = DiskBackedAudioSampleSource;
    const Source file(writeBytes(scratch / "ramp.raw", bytes), Source::Pcm16{45}, std::nullopt, 70'000);
    const Source memory(MappedData::fromBytes(bytes), Source::Pcm16{45}, std::nullopt, 70'000);
    // {16'383, 2} takes the samples on both sides of index 16,384. {69'999, 5} has one sample
    // left, and the other four elements keep the sentinel in both vectors, so the vectors still
    // compare equal.
    const std::pair<std::int64_t, std::int64_t> ranges[] = {{0, 70'000}, {16'383, 2}, {16'000, 40'000}, {69'999, 5}};
    for (const auto& [offset, count] : ranges) {
        std::vector<float> fromFile(static_cast<std::size_t>(count), kSentinel);
        std::vector<float> fromMemory(static_cast<std::size_t>(count), kSentinel);
        file.copySamples(fromFile.data(), offset, count);
        memory.copySamples(fromMemory.data(), offset, count);
        EXPECT_EQ(fromFile, fromMemory) << offset << "," << count;
        // Ties the result to the input, since comparing the two sources alone would pass if both
        // were wrong in the same way.
        EXPECT_EQ(fromFile[0], ramp[static_cast<std::size_t>(offset)] / 32768.0f) << offset;
    }
}

TEST(AudioSampleSource, AFileCutShortAfterOpeningFailsToReadInsteadOfCrashing) {
    tvtest::ScratchDir scratch;
    const auto path = writeBytes(scratch / "long.raw", floatBytes(std::vector<float>(4096, 0.25f)));
    const DiskBackedAudioSampleSource source(path, DiskBackedAudioSampleSource::Float32{}, std::nullopt, 4096);
    // 400 bytes leave 100 floats of the 4096 the source was opened with, so its sample count no
    // longer matches the file.
    std::filesystem::resize_file(path, 400);  // another program shortens it
    std::vector<float> head(100, kSentinel);
    source.copySamples(head.data(), 0, 100);
    EXPECT_EQ(head, std::vector<float>(100, 0.25f));
    std::vector<float> tail(1000, kSentinel);
    try {
        // Sample 3000 begins at byte 12,000, far past the new end. Touching a mapped page there
        // would raise SIGBUS, so the error has to arrive as an exception, and its text must name
        // the file.
        source.copySamples(tail.data(), 3000, 1000);
        FAIL() << "reading past the new end must throw";
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
}

TEST(AudioSampleSource, AFileThatCannotBeOpenedIsNamed) {
    tvtest::ScratchDir scratch;
    try {
        // A count of zero asks for no data, so the exception comes from opening the file and not
        // from the count check.
        DiskBackedAudioSampleSource(scratch / "missing.raw", DiskBackedAudioSampleSource::Float32{}, std::nullopt, 0);
        FAIL() << "a missing file must throw";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.path1(), scratch / "missing.raw");
    }
}

TEST(MappedData, MapsFilesAndNamesTheOnesItCannotOpen) {
    tvtest::ScratchDir scratch;
    const std::vector<std::uint8_t> content{1, 2, 3, 250};
    std::ofstream(scratch / "a.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    std::ofstream(scratch / "empty.bin", std::ios::binary).flush();

    const auto mapped = MappedData::mapFile(scratch / "a.bin");
    EXPECT_TRUE(mapped->isMapped());
    EXPECT_EQ(std::vector<std::uint8_t>(mapped->bytes().begin(), mapped->bytes().end()), content);
    // mmap refuses a length of zero, so an empty file is an edge case of its own and must give an
    // empty result rather than an error.
    EXPECT_EQ(MappedData::mapFile(scratch / "empty.bin")->size(), 0u);
    try {
        MappedData::mapFile(scratch / "missing.bin");
        FAIL() << "a missing file must throw";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.path1(), scratch / "missing.bin");
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
}

TEST(AudioSource, PrintsItsCaseName) {
    EXPECT_EQ(ombrisonic::toString(ombrisonic::AudioSource::microphone), "microphone");
    EXPECT_EQ(ombrisonic::toString(ombrisonic::AudioSource::system), "system");
}

}  // namespace
