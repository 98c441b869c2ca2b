/*
 * Turns a recording into voice conditioning for PocketTTS, and stores or reloads that conditioning
 * as a bare array of floats. Cloning from a file goes through loadAudio, then the encoder model,
 * readConditioning and, if a projection is given, applyProjection. The result is row-major with
 * one row per frame, and promptLength times kClonerWidth equals the size of audioPrompt. saveVoice
 * writes those floats without a header, so loadVoice has to work out the frame count from the file
 * size.
 */
#include "ombrisonic/tts/pockettts/PocketTtsVoiceCloner.h"

#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include <cblas.h>
#include <fmt/format.h>

#include <cmath>
#include <cstring>

namespace ombrisonic::PocketTtsVoiceCloner {

namespace {

// Floats per conditioning frame. The encoder check, both projection matrices and the saved file
// layout depend on it, so changing it alters how existing voice files are divided into frames.
constexpr std::size_t kClonerWidth = 1024;

const AppLogger& clonerLogger() {
    static const AppLogger logger("PocketTtsVoiceCloner");
    return logger;
}

}  // namespace

std::vector<float> loadAudio(const std::filesystem::path& file) {
    std::vector<float> samples;
    try {
        const AudioConverter converter(static_cast<double>(sampleRate), AudioConverter::ResamplerQuality::balanced);
        samples = converter.resampleAudioFile(file);
        if (samples.empty()) throw PocketTTSError::processingFailed("Audio file contains no samples");
    } catch (const std::exception& error) {
        throw PocketTTSError::processingFailed(std::string("Failed to load audio file: ") + error.what());
    }
    return samples;
}

PocketTtsVoiceData cloneVoice(const std::filesystem::path& recording, const platform::ml::Model& encoder,
                              const std::optional<SpeakerProjection>& projection) {
    const auto samples = loadAudio(recording);
    return cloneVoice(samples, encoder, projection);
}

// Expects samples already at sampleRate, because the duration is computed from the count alone.
// The minimum is tested on the full input, before the cut to encoderInputSamples.
PocketTtsVoiceData cloneVoice(std::span<const float> samples, const platform::ml::Model& encoder,
                              const std::optional<SpeakerProjection>& projection) {
    const double duration = static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
    if (duration < minDurationSeconds) {
        throw PocketTTSError::processingFailed(fmt::format(
            "Audio too short for voice cloning: {:.1f}s (minimum {:.1f}s required)", duration, minDurationSeconds));
    }
    // This cap also bounds the memcpy below, which must not write past the fixed-size encoder
    // input.
    const auto used = std::min<std::size_t>(samples.size(), encoderInputSamples);
    clonerLogger().info(fmt::format("Encoding {} samples ({:.1f}s) padded/truncated to {}", used, duration,
                                    encoderInputSamples));
    auto audio = std::make_shared<platform::ml::MultiArray>(std::vector<std::int64_t>{1, 1, encoderInputSamples},
                                                            platform::ml::DataType::float32);
    std::memcpy(audio->data<float>(), samples.data(), used * sizeof(float));
    const auto outputs = encoder.prediction(platform::ml::DictionaryFeatureProvider({{"audio", audio}}));
    const auto conditioning = outputs.multiArrayValue("conditioning");
    if (!conditioning || conditioning->shape().size() < 3) {
        throw PocketTTSError::processingFailed("Failed to get conditioning output from encoder");
    }
    const auto frames = static_cast<std::size_t>(conditioning->shape()[1]);
    const auto columns = static_cast<std::size_t>(conditioning->shape()[2]);
    // Rounds up so that a partly filled last frame counts, then caps at what the encoder returned.
    // If frameSize were 1000, 2500 used samples would give (2500 + 999) / 1000 = 3 frames. Later
    // frames stem from input beyond the recording and are left out.
    const auto n = std::min((used + frameSize - 1) / frameSize, frames);
    clonerLogger().info(fmt::format("Encoded to {} frames, using {}", frames, n));
    // An array with too few dimensions, rows or columns comes back as an empty vector, which the
    // size check below turns into an error when n is above zero.
    auto rows = readConditioning(*conditioning, n, columns);
    // Rows must be exactly as wide as the conditioning the prefill feeds.
    if (rows.size() != n * kClonerWidth) {
        throw PocketTTSError::processingFailed(fmt::format("Conditioning extraction mismatch: got {}, expected {}",
                                                           rows.size(), n * kClonerWidth));
    }
    if (projection) rows = applyProjection(rows, n, *projection);
    PocketTtsVoiceData voice;
    voice.audioPrompt = std::move(rows);
    voice.promptLength = static_cast<std::int64_t>(n);
    return voice;
}

// Copies the leading rows by columns block at index 0 of the first axis into a dense row-major
// vector.
std::vector<float> readConditioning(const platform::ml::MultiArray& array, std::size_t rows, std::size_t columns) {
    const auto& shape = array.shape();
    if (shape.size() < 3 || static_cast<std::size_t>(shape[1]) < rows || static_cast<std::size_t>(shape[2]) < columns) {
        return {};
    }
    std::vector<float> out(rows * columns);
    // Anything but float32 is read one element at a time through value(), since the raw pointer
    // access further down is valid for float data alone.
    if (array.dataType() == platform::ml::DataType::float16 || array.dataType() != platform::ml::DataType::float32) {
        for (std::size_t i = 0; i < rows; ++i) {
            for (std::size_t j = 0; j < columns; ++j) {
                out[i * columns + j] = static_cast<float>(
                    array.value({0, static_cast<std::int64_t>(i), static_cast<std::int64_t>(j)}));
            }
        }
        return out;
    }
    const auto& strides = array.strides();
    const auto rowStride = static_cast<std::size_t>(strides[1]);
    const auto columnStride = static_cast<std::size_t>(strides[2]);
    const float* data = array.data<float>();
    // A single copy is right only when rows lie back to back. With 1024 columns and a row stride
    // of 1088, row 1 starts at element 1088, so a plain copy would pull 64 padding values into it.
    // Strides count elements here, not bytes.
    if (columnStride == 1 && rowStride == columns) {
        std::memcpy(out.data(), data, out.size() * sizeof(float));
    } else {
        for (std::size_t i = 0; i < rows; ++i) {
            for (std::size_t j = 0; j < columns; ++j) out[i * columns + j] = data[i * rowStride + j * columnStride];
        }
    }
    return out;
}

std::vector<float> applyProjection(std::span<const float> rows, std::size_t n, const SpeakerProjection& projection) {
    constexpr std::size_t latent = 32;
    // BLAS receives bare pointers and cannot detect short buffers, so the sizes must be checked
    // before the calls. Each matrix needs 1024 * 32 = 32768 floats.
    if (rows.size() < n * kClonerWidth || projection.encoderRecoverPinv.size() != kClonerWidth * latent ||
        projection.targetProj.size() != kClonerWidth * latent) {
        throw PocketTTSError::processingFailed("PocketTTS speaker projection sizes do not match the conditioning");
    }
    if (n == 0) return {};
    const auto count = static_cast<blasint>(n);
    std::vector<float> reduced(n * latent);
    // Multiplies n x 1024 rows by the 1024 x 32 encoderRecoverPinv, leaving n x 32 values.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, count, latent, kClonerWidth, 1.0f, rows.data(),
                kClonerWidth, projection.encoderRecoverPinv.data(), latent, 0.0f, reduced.data(), latent);
    std::vector<float> out(n * kClonerWidth);
    // targetProj is also stored as 1024 x 32, hence the transpose: n x 32 times 32 x 1024 restores
    // the full conditioning width.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, count, kClonerWidth, latent, 1.0f, reduced.data(), latent,
                projection.targetProj.data(), latent, 0.0f, out.data(), kClonerWidth);
    return out;
}

// Stores audioPrompt alone, in native float byte order; promptLength is recomputed on loading and
// a cacheSnapshot is not written.
void saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file) {
    std::string bytes(voice.audioPrompt.size() * sizeof(float), '\0');
    if (!bytes.empty()) std::memcpy(bytes.data(), voice.audioPrompt.data(), bytes.size());
    AssetDownloader::defaultDataWriter(bytes, file);
    clonerLogger().info(fmt::format("Saved voice to {} ({} KB)", file.filename().string(), bytes.size() / 1024));
}

PocketTtsVoiceData loadVoice(const std::filesystem::path& file) {
    // Returns the frame count or throws. A file of 8192 bytes holds 2048 floats, which is 2
    // frames; 2048 bytes hold 512 floats and are refused, as is an empty file.
    const auto checkSize = [](std::uintmax_t bytes) {
        const auto values = bytes / 4;
        if (values == 0 || values % kClonerWidth != 0) {
            throw PocketTTSError::processingFailed(fmt::format(
                "Invalid voice file size: {} bytes (not divisible by embedding dim {})", bytes, kClonerWidth));
        }
        const auto frames = values / kClonerWidth;
        if (frames > static_cast<std::uintmax_t>(maxVoiceFrames)) {
            throw PocketTTSError::processingFailed(
                fmt::format("Vurer file too large: {} frames (max {})", frames, maxVoiceFrames));
        }
        return frames;
    };
    // Sized first: an oversized file is refused unread.
    checkSize(std::filesystem::file_size(file));
    const auto bytes = safetensors::readWholeFile(file.string());
    // Checked again on the bytes actually read, because the file may have changed since its size
    // was taken. The buffer size and the copy below rely on this count.
    const auto frames = checkSize(bytes.size());
    PocketTtsVoiceData voice;
    voice.audioPrompt.resize(frames * kClonerWidth);
    std::memcpy(voice.audioPrompt.data(), bytes.data(), voice.audioPrompt.size() * sizeof(float));
    voice.promptLength = static_cast<std::int64_t>(frames);
    clonerLogger().info(fmt::format("Loaded voice from {}: {} frames ({} KB)", file.filename().string(), frames,
                                    bytes.size() / 1024));
    return voice;
}

}  // namespace ombrisonic::PocketTtsVoiceCloner
