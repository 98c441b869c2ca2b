/*
 * Tests the WAV header parser on hand-built RIFF images, then the factory that turns an audio file
 * into a disk-backed sample source. A .wav file that already has the wanted format is read in
 * place; other input is converted to 32-bit floats in an open file that has no name and vanishes
 * with the last copy of its source. The fixture points the folder variables at scratch directories
 * and collects the factory's log records, so tests can check where files went and which path was
 * taken. Failures must arrive as AudioSourceError and leave no file behind.
 */
#include "ombrisonic/foundation/AudioSourceFactory.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioSourceError.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Folders.h"

#include "DiskScratch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ombrisonic::AppLogger;
using ombrisonic::AudioSourceError;
using ombrisonic::AudioSourceFactory;
using ombrisonic::DiskBackedAudioSampleSource;
using Layout = AudioSourceFactory::Pcm16WavLayout;
using Bytes = std::vector<std::uint8_t>;

// ---- Crafted RIFF images ----

void putU16(Bytes& b, std::uint32_t v) {
    // Low byte first, as RIFF stores numbers: 0x1234 becomes 34 12. Bits above the lower 16 are
    // dropped.
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void putU32(Bytes& b, std::uint32_t v) {
    // The low half goes first, so 0x00010002 becomes 02 00 01 00.
    putU16(b, v & 0xFFFF);
    putU16(b, v >> 16);
}

// Copies exactly four characters and no terminator, so the tag must be at least four long.
void putTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// An odd body is followed by its pad byte.
struct Chunk {
    // A size that differs from the body makes a header that lies about its chunk, which is how the
    // truncated and oversized cases are built.
    Chunk(const char* chunkId, Bytes chunkBody, std::optional<std::uint32_t> size = std::nullopt)
        : id(chunkId), body(std::move(chunkBody)), declaredSize(size) {}
    // The pointer is kept and the text is not copied; the tests pass string literals, which
    // outlive the chunk.
    const char* id;
    Bytes body;
    std::optional<std::uint32_t> declaredSize;  // the body's length when absent
};

Bytes fmtBody(std::uint32_t tag, std::uint32_t channels, std::uint32_t rate, std::uint32_t bits) {
    Bytes b;
    putU16(b, tag);
    putU16(b, channels);
    putU32(b, rate);
    // Bytes per second, followed by bytes per frame: 16000 Hz mono at 16 bits gives 32000 and 2.
    putU32(b, rate * channels * bits / 8);
    putU16(b, channels * bits / 8);
    putU16(b, bits);
    return b;
}

// The 40-byte extensible form whose sub-format starts with `subFormat`.
Bytes extensibleBody(std::uint32_t subFormat, std::uint32_t rate) {
    Bytes b = fmtBody(0xFFFE, 1, rate, 16);
    putU16(b, 22);          // extension size
    putU16(b, 16);          // valid bits
    putU32(b, 4);           // channel mask
    putU16(b, subFormat);   // sub-format GUID, first two bytes
    // The fields so far make 16 + 10 = 26 bytes, so 14 filler bytes follow. They are not the rest
    // of the standard PCM identifier, yet the PCM case is accepted, so the first two bytes decide.
    b.resize(40, 0x11);     // rest of the GUID
    return b;
}

// Lays out a 12-byte file header, then for each chunk a 4-byte tag, a 4-byte size and the body.
// The expected offsets in the parser test are sums of these parts.
Bytes riff(const std::vector<Chunk>& chunks) {
    Bytes b;
    putTag(b, "RIFF");
    putU32(b, 0);  // ignored
    putTag(b, "WAVE");
    for (const Chunk& c : chunks) {
        putTag(b, c.id);
        putU32(b, c.declaredSize.value_or(static_cast<std::uint32_t>(c.body.size())));
        b.insert(b.end(), c.body.begin(), c.body.end());
        // Padding follows the real body length, not the declared one, so an image with a false
        // size still has its bytes where the test counts on them.
        if (c.body.size() % 2 == 1) b.push_back(0);
    }
    return b;
}

Bytes pcm(const std::vector<std::int16_t>& samples) {
    Bytes b;
    for (auto s : samples) putU16(b, static_cast<std::uint16_t>(s));
    return b;
}

TEST(ParsePcm16Wav, WalksCraftedImages) {
    const Bytes monoFmt = fmtBody(1, 1, 16000, 16);
    const Bytes data8 = pcm({1, 2, 3, 4});
    struct Case {
        const char* name;
        Bytes image;
        // Holds the byte offset of the first sample and the number of samples; empty means the
        // image cannot be read in place.
        std::optional<Layout> expected;
    };
    Bytes truncatedData = riff({{"fmt ", monoFmt}, {"data", Bytes(7, 0), 100}});
    // The body of 7 is odd, so riff() added a pad byte. Left in, it would count as an eighth data
    // byte and give four samples instead of three.
    truncatedData.pop_back();  // no pad byte: the file simply ends after 7 data bytes
    // The plain offset is 12 + 8 + 16 + 8 = 44: file header, fmt header, fmt body, data header. A
    // LIST chunk of 5 bytes takes 8 + 6 with its pad and moves the data to 58. The sample count
    // comes from the smaller of declared and present bytes: 6 present but 4 declared make two
    // samples.
    const Case cases[] = {
        {"canonical", riff({{"fmt ", monoFmt}, {"data", data8}}), Layout{44, 4}},
        {"other rate", riff({{"fmt ", fmtBody(1, 1, 44100, 16)}, {"data", data8}}), std::nullopt},
        {"stereo", riff({{"fmt ", fmtBody(1, 2, 16000, 16)}, {"data", data8}}), std::nullopt},
        {"24-bit", riff({{"fmt ", fmtBody(1, 1, 16000, 24)}, {"data", data8}}), std::nullopt},
        {"float", riff({{"fmt ", fmtBody(3, 1, 16000, 16)}, {"data", data8}}), std::nullopt},
        {"data before fmt", riff({{"data", data8}, {"fmt ", monoFmt}}), std::nullopt},
        {"odd LIST before data", riff({{"fmt ", monoFmt}, {"LIST", Bytes(5, 'x')}, {"data", data8}}),
         Layout{36 + 8 + 6 + 8, 4}},
        {"odd fmt is padded too", riff({{"fmt ", [&] { Bytes b = monoFmt; b.push_back(0); return b; }()},
                                        {"data", data8}}),
         Layout{12 + 8 + 18 + 8, 4}},
        {"no data chunk", riff({{"fmt ", monoFmt}, {"LIST", Bytes(4, 'x')}}), std::nullopt},
        {"chunk runs past the end", riff({{"fmt ", monoFmt}, {"LIST", Bytes(4, 'x'), 1000}}), std::nullopt},
        {"data declares more than present", truncatedData, Layout{44, 3}},  // 7 bytes: odd byte ignored
        {"data declares less than present", riff({{"fmt ", monoFmt}, {"data", pcm({1, 2, 3}), 4}}), Layout{44, 2}},
        {"empty data at the end", riff({{"fmt ", monoFmt}, {"data", {}}}), Layout{44, 0}},
        {"extensible PCM", riff({{"fmt ", extensibleBody(1, 16000)}, {"data", data8}}), Layout{12 + 48 + 8, 4}},
        {"extensible float", riff({{"fmt ", extensibleBody(3, 16000)}, {"data", data8}}), std::nullopt},
        {"0xFFFE without extension", riff({{"fmt ", fmtBody(0xFFFE, 1, 16000, 16)}, {"data", data8}}), std::nullopt},
        {"later fmt wins (good)", riff({{"fmt ", fmtBody(1, 2, 16000, 16)}, {"fmt ", monoFmt}, {"data", data8}}),
         Layout{12 + 24 + 24 + 8, 4}},
        {"later fmt wins (bad)", riff({{"fmt ", monoFmt}, {"fmt ", fmtBody(1, 2, 16000, 16)}, {"data", data8}}),
         std::nullopt},
        {"short fmt body", [] {
             // Builds the 12-byte file header alone, then a fmt chunk that declares 16 bytes while
             // 10 follow.
             Bytes b = riff({});
             putTag(b, "fmt ");
             putU32(b, 16);
             b.resize(b.size() + 10, 0);
             return b;
         }(),
         std::nullopt},
        {"not RIFF", [&] { Bytes b = riff({{"fmt ", monoFmt}, {"data", data8}}); b[0] = 'X'; return b; }(),
         std::nullopt},
        {"not WAVE", [&] { Bytes b = riff({{"fmt ", monoFmt}, {"data", data8}}); b[11] = 'X'; return b; }(),
         std::nullopt},
        {"11 bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, std::nullopt},
        {"19 bytes", [] { Bytes b = riff({}); b.resize(19, 0); return b; }(), std::nullopt},
    };
    for (const Case& c : cases) {
        // The wanted rate is passed in, so the 44100 Hz image is refused for not matching it, not
        // for being malformed. The 19-byte image stops one byte short of a complete chunk header.
        EXPECT_EQ(AudioSourceFactory::parsePcm16Wav(c.image, 16000), c.expected) << c.name;
    }
}

// ---- makeDiskBackedSource ----

struct LoggedRecord {
    AppLogger::Level level;
    std::string message;
};

// Temporary files go to scratch folders and log records are collected.
class AudioSourceFactoryTest : public ::testing::Test {
protected:
    // The variables are replaced before a test body runs, so folders looked up later resolve
    // inside the scratch directories. The cache folder is not created here, which lets one test
    // put a link in its place first.
    AudioSourceFactoryTest()
        : environment_({{"XDG_RUNTIME_DIR", runtime_.path().string()},
                        {"XDG_CACHE_HOME", (disk_ / "cache").string()},
                        {"TMPDIR", (disk_ / "tmp").string()}}) {
        std::filesystem::create_directories(disk_ / "tmp");
        AppLogger::setMirrorsToConsole(false);
        // The sink holds a pointer to this fixture, so the destructor has to take it out again.
        AppLogger::setRecordSink([this](AppLogger::Level level, std::string_view, std::string_view category,
                                        std::string_view message) {
            // Records of other categories are dropped before the lock is taken.
            if (category != "AudioSourceFactory") return;
            std::lock_guard lock(mutex_);
            // The message arrives as a view, so its text is copied to keep it past this call.
            records_.push_back({level, std::string(message)});
        });
    }
    ~AudioSourceFactoryTest() override {
        // Must come first: once this body ends the members are destroyed, and a later record would
        // be written into a dead vector.
        AppLogger::setRecordSink(nullptr);
        AppLogger::setMirrorsToConsole(true);
    }

    std::filesystem::path writeFile(const std::string& name, const Bytes& bytes) {
        // Inputs have a folder of their own, so they do not show up in temporaryFiles().
        const auto path = inputs_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::vector<std::filesystem::path> temporaryFiles() const {
        std::vector<std::filesystem::path> out;
        // This form of directory_iterator throws if the folder does not exist, so
        // temporaryFolder() has to return one that does.
        for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder())) out.push_back(entry.path());
        return out;
    }

    // Files this process holds open in the temporary folder that no longer have a name.
    std::vector<std::filesystem::path> openUnnamedFiles() const {
        std::vector<std::filesystem::path> found;
        // The trailing slash keeps a sibling folder whose name merely begins the same from
        // matching.
        const std::string folder = temporaryFolder().string() + "/";
        // Linux shows each open descriptor as a link to its file and adds " (deleted)" when that
        // file has no name. The descriptor path is what gets returned, because it can still be
        // passed to stat.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            // With an error code a link that cannot be read is skipped instead of ending the scan
            // with an exception.
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            if (!error && target.rfind(folder, 0) == 0 && target.ends_with(" (deleted)")) found.push_back(entry.path());
        }
        return found;
    }

    bool logged(AppLogger::Level level, const std::string& message) {
        std::lock_guard lock(mutex_);
        for (const auto& r : records_) {
            // Compares the whole message and its level; loggedPrefix is for messages whose ending
            // varies.
            if (r.level == level && r.message == message) return true;
        }
        return false;
    }

    bool loggedPrefix(AppLogger::Level level, const std::string& prefix) {
        std::lock_guard lock(mutex_);
        for (const auto& r : records_) {
            // rfind with position 0 tests for a match at the very start and does not search
            // further.
            if (r.level == level && r.message.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    // Where converted audio goes: on disk, never the runtime folder.
    std::filesystem::path temporaryFolder() const { return ombrisonic::privateDiskTemporaryDirectory(); }

    // The folders are declared before environment_, whose initializer reads their paths.
    // Destruction runs the other way round, so the variables are restored before the folders go.
    tvtest::ScratchDir runtime_;
    tvtest::DiskScratchDir disk_;
    tvtest::ScratchDir inputs_;
    ombrisonic::ScopedEnvironment environment_;
    // Declared after environment_, so it is built with the scratch variables in place.
    AudioSourceFactory factory_;
    // Guards records_, which the log sink fills and the test body searches.
    std::mutex mutex_;
    std::vector<LoggedRecord> records_;
};

std::vector<std::int16_t> tone(int count, double rate, double amplitude = 12000.0) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // A 440 Hz sine cut to whole numbers; the default amplitude of 12000 fits easily into 16
        // bits.
        out[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(amplitude * std::sin(2 * 3.141592653589793 * 440.0 * i / rate));
    }
    return out;
}

std::vector<float> allSamples(const DiskBackedAudioSampleSource& source) {
    std::vector<float> out(static_cast<std::size_t>(source.sampleCount()));
    source.copySamples(out.data(), 0, source.sampleCount());
    return out;
}

using Quality = ombrisonic::AudioConverter::ResamplerQuality;

TEST_F(AudioSourceFactoryTest, MatchingWavIsReadInPlaceWhateverTheCaseOfItsExtension) {
    const auto samples = tone(1000, 16000);
    // The upper-case extension must not send a matching file through conversion.
    const auto path = writeFile("take.WAV", riff({{"fmt ", fmtBody(1, 1, 16000, 16)}, {"data", pcm(samples)}}));
    const auto result = factory_.makeDiskBackedSource(path, 16000, Quality::balanced);
    const auto& source = result.source;
    // The samples start at byte 12 + 8 + 16 + 8 = 44, right after the header that riff() wrote.
    EXPECT_EQ(source.encoding(), DiskBackedAudioSampleSource::Encoding(DiskBackedAudioSampleSource::Pcm16{44}));
    EXPECT_FALSE(source.temporaryFileURL());
    ASSERT_EQ(source.sampleCount(), 1000);
    const auto read = allSamples(source);
    // Exact comparison works because dividing a 16-bit value by 32768 loses nothing in a float.
    for (std::size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], samples[i] / 32768.0f) << i;
    {
        // The source reads the user's file itself, not a copy: a sample written now shows.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        // Opening for both input and output keeps the contents, so just the first sample, at byte
        // 44, is replaced.
        file.seekp(44);
        // Bytes 00 40 are 0x4000 = 16384, which reads as 0.5. The length is given because the text
        // starts with a zero byte. The enclosing block closes the stream, so the bytes reach the
        // file before the source reads them.
        file.write("\x00\x40", 2);
    }
    float first = 0.0f;
    source.copySamples(&first, 0, 1);
    EXPECT_EQ(first, 0.5f);
    EXPECT_GE(result.loadDuration, 0.0);
    EXPECT_TRUE(logged(AppLogger::Level::debug, "Mapped PCM wav in place: 1000 samples"));
    EXPECT_TRUE(temporaryFiles().empty());
    // The source has no temporary path, so this deletes nothing.
    EXPECT_NO_THROW(source.removeTemporaryFile());
    EXPECT_TRUE(std::filesystem::exists(path));  // the user's file is only read
}

TEST_F(AudioSourceFactoryTest, OtherExtensionsAndFormatsAreConverted) {
    struct Case {
        const char* name;
        const char* file;
        std::uint32_t channels;
        std::uint32_t rate;
    };
    // The first file already has the wanted format and is converted just because of its extension.
    const Case cases[] = {
        {"extension wave", "take.wave", 1, 16000},
        {"stereo", "stereo.wav", 2, 16000},
        {"other rate", "cd.wav", 1, 44100},
    };
    for (const Case& c : cases) {
        // Half a second is 22050 frames at 44100 Hz, and about 8000 samples once converted to
        // 16000 Hz.
        const int frames = static_cast<int>(c.rate / 2);  // half a second
        std::vector<std::int16_t> interleaved;
        for (std::int16_t s : tone(frames, c.rate)) {
            // The same value goes into both channels of a stereo frame, and the peak check below
            // expects the mix to keep that level.
            for (std::uint32_t ch = 0; ch < c.channels; ++ch) interleaved.push_back(s);
        }
        const auto path =
            writeFile(c.file, riff({{"fmt ", fmtBody(1, c.channels, c.rate, 16)}, {"data", pcm(interleaved)}}));
        // Held in an optional so that the test can destroy it partway through and watch the open
        // file.
        std::optional<AudioSourceFactory::DiskBackedSource> result(
            factory_.makeDiskBackedSource(path, 16000, Quality::balanced));
        // Refers into result, so it must not be used after the reset below.
        const auto& source = result->source;
        EXPECT_EQ(source.encoding(), DiskBackedAudioSampleSource::Encoding(DiskBackedAudioSampleSource::Float32{}))
            << c.name;
        // No name anywhere: nothing a crash could leave behind.
        EXPECT_FALSE(source.temporaryFileURL()) << c.name;
        EXPECT_TRUE(temporaryFiles().empty()) << c.name;
        const auto unnamed = openUnnamedFiles();
        ASSERT_EQ(unnamed.size(), 1u) << c.name;
        struct stat info {};
        ASSERT_EQ(::stat(unnamed.front().c_str(), &info), 0);
        // Readable and writable by the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name;
        EXPECT_FALSE(tvtest::isMemoryFileSystem(temporaryFolder())) << c.name;
        // The file holds nothing but floats, so its size divided by 4 is the sample count.
        EXPECT_EQ(source.sampleCount(), static_cast<std::int64_t>(info.st_size / 4));
        // Leaves room for a few samples gained or lost at the ends by the resampler.
        EXPECT_NEAR(static_cast<double>(source.sampleCount()), 8000.0, 16.0) << c.name;
        // Still the same tone: peak near 12000 / 32768.
        float peak = 0.0f;
        for (float v : allSamples(source)) peak = std::max(peak, std::abs(v));
        EXPECT_NEAR(peak, 12000.0f / 32768.0f, 0.02f) << c.name;

        // The log prints rates with one decimal, and the message is compared as a whole.
        const std::string rateText = c.rate == 44100 ? "44100.0" : "16000.0";
        EXPECT_TRUE(logged(AppLogger::Level::debug, "Streaming conversion " + rateText + "Hz×" +
                                                        std::to_string(c.channels) + "ch → 16000.0Hz×1ch"))
            << c.name;
        EXPECT_TRUE(logged(AppLogger::Level::debug,
                           "Streaming audio total samples=" + std::to_string(source.sampleCount())));
        EXPECT_TRUE(logged(AppLogger::Level::debug,
                           "Streaming audio temp file size=" + std::to_string(info.st_size) + " bytes"));

        // Nothing has a name here, so this does nothing, and the open file must survive it.
        EXPECT_NO_THROW(source.removeTemporaryFile());
        auto copy = std::make_optional(source);  // copies share the file
        // Drops the original while the copy lives on: one unnamed file must remain, and none after
        // the copy goes too.
        result.reset();
        EXPECT_EQ(openUnnamedFiles().size(), 1u) << c.name;
        copy.reset();
        EXPECT_TRUE(openUnnamedFiles().empty()) << "the file goes with the last copy of the source";
    }
}

TEST_F(AudioSourceFactoryTest, ConvertedSamplesMatchTheInput) {
    // Mono 16-bit at the target rate but named .wave: converted, yet sample for sample the same.
    const auto samples = tone(3000, 16000);
    const auto path = writeFile("same.wave", riff({{"fmt ", fmtBody(1, 1, 16000, 16)}, {"data", pcm(samples)}}));
    const auto result = factory_.makeDiskBackedSource(path, 16000, Quality::best);
    // Without a rate change the count must match exactly; stopping here also keeps the loop below
    // within samples.
    ASSERT_EQ(result.source.sampleCount(), 3000);
    const auto read = allSamples(result.source);
    for (std::size_t i = 0; i < read.size(); ++i) ASSERT_NEAR(read[i], samples[i] / 32768.0f, 1e-6) << i;
    result.source.removeTemporaryFile();
}

TEST_F(AudioSourceFactoryTest, FailuresAreWrappedAndLeaveNoTemporaryFile) {
    const auto tenSeconds = tone(441000, 44100);  // ten seconds declared ...
    Bytes truncated = riff({{"fmt ", fmtBody(1, 1, 44100, 16)}, {"data", pcm(tenSeconds)}});
    // Cuts the body to 88200 samples, two seconds, after the header was written, so the header
    // still declares ten.
    truncated.resize(44 + 2 * 88200);  // ... two present
    struct Case {
        const char* name;
        std::filesystem::path path;
        // Tells whether the failure comes after conversion began, which adds a log record of its
        // own.
        bool conversionStarted;
    };
    const Case cases[] = {
        {"missing wav", inputs_ / "missing.wav", false},
        {"missing mp3", inputs_ / "missing.mp3", false},
        {"not audio", writeFile("noise.mp3", Bytes(4000, 0x5A)), false},
        {"truncated", writeFile("short.wav", truncated), true},
    };
    for (const Case& c : cases) {
        try {
            factory_.makeDiskBackedSource(c.path, 16000, Quality::balanced);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": made a source";
        } catch (const AudioSourceError& error) {
            EXPECT_EQ(error.code(), AudioSourceError::Code::processingFailed);
            const std::string prefix = "Streaming audio source creation failed: ";
            EXPECT_EQ(error.detail().rfind(prefix, 0), 0u) << c.name << ": " << error.detail();
            EXPECT_EQ(std::string(error.what()), "Processing failed: " + error.detail());
            EXPECT_TRUE(logged(AppLogger::Level::error, error.detail())) << c.name;
        }
        // The records are not cleared between cases, so the case that starts a conversion has to
        // stay last; otherwise its record would be found for the ones after it.
        EXPECT_EQ(loggedPrefix(AppLogger::Level::error, "Streaming conversion failed before file mapping: "),
                  c.conversionStarted)
            << c.name;
        EXPECT_TRUE(temporaryFiles().empty()) << c.name;
        EXPECT_TRUE(openUnnamedFiles().empty()) << c.name;
    }
}

// Someone took the temporary folder's name first: a conversion still works.
TEST_F(AudioSourceFactoryTest, AFolderSomeoneElseTookDoesNotStopAConversion) {
    const auto path = writeFile("cd.wav", riff({{"fmt ", fmtBody(1, 1, 44100, 16)}, {"data", pcm(tone(4410, 44100))}}));
    std::filesystem::create_directories(disk_ / "cache" / "Ombrisonic");
    // The folder's name is now a link to the runtime folder, and following it would write there.
    std::filesystem::create_directory_symlink(runtime_.path(), disk_ / "cache" / "Ombrisonic" / "Temporary");
    const auto result = factory_.makeDiskBackedSource(path, 16000, Quality::fast);
    // 4410 frames at 44100 Hz are a tenth of a second, or 1600 samples at 16000 Hz.
    EXPECT_NEAR(static_cast<double>(result.source.sampleCount()), 1600.0, 16.0);
    // The link is refused, and a folder directly under TMPDIR is used in its place.
    EXPECT_EQ(temporaryFolder().parent_path(), disk_ / "tmp");
    EXPECT_EQ(openUnnamedFiles().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(runtime_.path())) << "nothing went where the link points";
}

TEST_F(AudioSourceFactoryTest, RejectsARateThatIsNotPositive) {
    // The file declares a rate of 0 as well, so it matches the request, and a comparison of the
    // two rates would not refuse it.
    const auto path = writeFile("zero.wav", riff({{"fmt ", fmtBody(1, 1, 0, 16)}, {"data", pcm({1, 2})}}));
    EXPECT_THROW(factory_.makeDiskBackedSource(path, 0, Quality::balanced), AudioSourceError);
}

// "ombrisonic-streaming-" + an upper-case version 4 UUID + ".raw".
bool isStreamingFileName(const std::string& name) {
    const std::string prefix = "ombrisonic-streaming-";
    // The length is settled first, at 21 + 36 + 4 = 61 characters, so the substr calls and indexes
    // below stay in range.
    if (name.size() != prefix.size() + 36 + 4 || name.rfind(prefix, 0) != 0) return false;
    if (name.substr(name.size() - 4) != ".raw") return false;
    const std::string uuid = name.substr(prefix.size(), 36);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // Fails both ways: a hyphen in the wrong place, or something else where a hyphen belongs.
        if (hyphen != (c == '-')) return false;
        if (!hyphen && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    // Character 14 is the version digit, and character 19 carries the variant, whose top bits 10
    // allow 8, 9, A or B.
    return uuid[14] == '4' && std::string("89AB").find(uuid[19]) != std::string::npos;
}

TEST_F(AudioSourceFactoryTest, TemporaryNamesAreFreshUuidsInThePrivateFolder) {
    const auto first = AudioSourceFactory::makeTemporaryURL();
    const auto second = AudioSourceFactory::makeTemporaryURL();
    EXPECT_EQ(first.parent_path(), temporaryFolder());
    // The private folder lies one level below Temporary, in the disk cache and not in the runtime
    // folder.
    EXPECT_EQ(first.parent_path().parent_path(), disk_ / "cache" / "Ombrisonic" / "Temporary");
    EXPECT_TRUE(std::filesystem::is_empty(runtime_.path()));
    EXPECT_TRUE(isStreamingFileName(first.filename().string())) << first;
    EXPECT_NE(first, second);
    EXPECT_FALSE(std::filesystem::exists(first));  // only a name
}

TEST(AudioSourceError, DescribesItsPayload) {
    const auto error = AudioSourceError::processingFailed("disk full");
    EXPECT_STREQ(error.what(), "Processing failed: disk full");
    EXPECT_EQ(error.detail(), "disk full");
}

}  // namespace
