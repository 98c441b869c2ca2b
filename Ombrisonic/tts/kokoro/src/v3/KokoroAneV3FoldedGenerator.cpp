/*
 * Loads the fold models for a list of frame buckets and decides where they come from and whether
 * they are used. The static helpers work without an instance: resolveFoldDirectory() picks a
 * directory, discoverBuckets() lists the sizes present there, and geometry() splits a size into
 * rows. The constructor then checks each model against that geometry before storing it, so a
 * constructed object has a model and a geometry under the same key for each requested bucket.
 */
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3FoldedGenerator.h"

#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3ModelLoader.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

namespace ombrisonic {
namespace fs = std::filesystem;
namespace {

std::string foldShapeText(const std::vector<std::int64_t>& shape) { return fmt::format("[{}]", fmt::join(shape, ", ")); }

std::optional<std::int64_t> foldBucketNumber(std::string_view rest) {
    if (rest.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // The whole remainder must be a number: "300" gives 300, while "300b" and values too large for
    // 64 bits are rejected.
    if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    return value;
}

}  // namespace

// The base class is initialised first and copies both strings into the message, so moving them
// into the members afterwards loses nothing.
KokoroAneV3FoldedGenerator::PlacementRefusal::PlacementRefusal(std::string package, std::string reason)
    : std::runtime_error(package + " " + reason), package_(std::move(package)), reason_(std::move(reason)) {}

KokoroAneV3FoldedGenerator::KokoroAneV3FoldedGenerator(const fs::path& foldDirectory,
                                                       const std::vector<std::int64_t>& buckets) {
    for (const auto frames : buckets) {
        const auto name = packagePrefix + std::to_string(frames);
        const auto g = geometry(frames);
        // A size that cannot be split evenly is reported as a missing model before any loading is
        // tried.
        if (!g) throw KokoroAneV3Error::missingModel(name);
        auto loaded =
            loadOrCompileCoreMLModel(foldDirectory, name, platform::ml::ComputeUnits::cpuAndNeuralEngine, false);
        const std::int64_t t = g->width();
        const std::int64_t rows = g->rows;
        // These shapes must match what makeInputs() builds. The har_s2d width reduces to 10 * t +
        // 3: for t = 100, 6013 / 6 * 6 is 6012, adding 6 gives 6018, and a sixth of that is 1003.
        const std::vector<std::pair<std::string, std::vector<std::int64_t>>> contract{
            {"x_pre", {rows, 512, 1, t}},       {"har", {rows, 22, 1, 60 * t + 5}},
            {"har_s2d", {rows, 132, 1, ((60 * t + 13) / 6 * 6 + 6) / 6}},
            {"style_timbre", {1, 128}},          {"sm1", {rows, 1, 1, 10 * t}},
            {"zm1", {rows, 1, 1, 10 * t}},       {"sm2", {rows, 1, 1, 60 * t + 5}},
            {"zm2", {rows, 1, 1, 60 * t + 5}},
        };
        const auto& description = loaded.model->modelDescription();
        for (const auto& [input, shape] : contract) {
            const auto it = description.inputDescriptionsByName.find(input);
            if (it == description.inputDescriptionsByName.end() ||
                it->second.dataType != platform::ml::DataType::float16 || it->second.shape != shape) {
                throw KokoroAneV3Error::invalidInput(name + " input '" + input + "' does not match geometry " +
                                                     foldShapeText(shape));
            }
        }
        // Only the presence of logits is checked here; predict() checks the shape on each call.
        if (!description.outputDescriptionsByName.contains("logits")) {
            throw KokoroAneV3Error::missingOutput(name + " logits");
        }
        models_[frames] = std::move(loaded.model);
        geometries_[frames] = *g;
        compiledURLs_[frames] = std::move(loaded.location);
    }
}

std::optional<fs::path> KokoroAneV3FoldedGenerator::resolveFoldDirectory(const fs::path& releaseDirectory,
                                                                         KokoroAneVariant variant, bool flag) {
    using V = KokoroAneVariant::Case;
    if (!flag) return std::nullopt;
    auto mapped = variant.value();
    // Spanish and French share the English fold models.
    if (mapped == V::spanish || mapped == V::french) mapped = V::english;
    if (mapped == V::mandarin || !isEnabled()) return std::nullopt;
    // The override also serves variants that have no default folder, but it cannot bring back
    // Mandarin or a disabled generator.
    if (const auto dir = environmentValue("OMBRISONIC_KOKORO_FOLD_DIR"); dir && !dir->empty()) return fs::path(*dir);
    if (mapped == V::english) return releaseDirectory / "fold";
    return std::nullopt;
}

bool KokoroAneV3FoldedGenerator::isEnabled() {
    const auto value = environmentValue("OMBRISONIC_KOKORO_FOLDED_GENERATOR");
    if (!value) return true;
    std::string s = *value;
    const auto first = s.find_first_not_of(" \t");
    const auto last = s.find_last_not_of(" \t");
    s = first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    // Enabled unless told otherwise: " Off " is trimmed and lowered to "off" and disables it,
    // while an unrecognised word leaves it on.
    return !(s == "0" || s == "false" || s == "off" || s == "no");
}

std::vector<std::int64_t> KokoroAneV3FoldedGenerator::discoverBuckets(const fs::path& directory) {
    std::set<std::int64_t> found;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    // A directory that cannot be opened counts as having no buckets.
    if (ec) return {};
    const std::string_view prefix = packagePrefix;
    for (const auto& entry : it) {
        const auto name = entry.path().filename().string();
        if (!name.starts_with(prefix) || entry.path().extension() != ".onnx") continue;
        std::error_code fileError;
        if (!entry.is_regular_file(fileError)) continue;
        const auto stem = entry.path().stem().string();
        if (const auto n = foldBucketNumber(std::string_view(stem).substr(prefix.size()))) found.insert(*n);
    }
    // The set makes the result ascending and free of duplicates. Sizes are not yet checked against
    // geometry().
    return {found.begin(), found.end()};
}

std::optional<KokoroAneV3FoldedGenerator::Geometry> KokoroAneV3FoldedGenerator::geometry(std::int64_t frames) {
    const std::int64_t x = 2 * frames;
    if (x <= 0) return std::nullopt;
    // Rounds up so that no row has a core above 240. For 300 frames, x = 600 gives 3 rows of 200;
    // for 250 frames, x = 500 also needs 3 rows but does not divide evenly, so there is no
    // geometry.
    const std::int64_t rows = (x + 239) / 240;
    if (x % rows != 0) return std::nullopt;
    return Geometry{rows, x / rows, haloFrames};
}

}  // namespace ombrisonic
