/*
 * Decides whether the compiled fold packages run enough of their ops on the Neural Engine to be
 * used. checkPlacement walks the buckets, takes each placement from a JSON cache in the fold
 * directory or from the planner's measure callback, and throws PlacementRefusal at the first
 * package below a 95% share. A cached placement counts only while package size, operating system
 * and hardware still match its key. New measurements are written back on success, refusal,
 * cancellation and plan failure alike, so finished work is not repeated on the next run.
 */
#include "ombrisonic/download/StreamingDownload.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/SystemInfo.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3FoldedGenerator.h"
#include "platform/concurrency/CancellationError.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/utsname.h>

#include <chrono>
#include <fstream>
#include <iterator>

namespace ombrisonic {
namespace fs = std::filesystem;
namespace {

using Generator = KokoroAneV3FoldedGenerator;

const AppLogger& placementLogger() {
    static const AppLogger logger("KokoroAneV3FoldedGenerator");
    return logger;
}

// The length-bounded copy keeps the read inside the fixed-size machine field. A failed uname gives
// an empty string.
std::string placementUnameMachine() {
    struct utsname info {};
    if (::uname(&info) != 0) return {};
    return std::string(info.machine, strnlen(info.machine, sizeof(info.machine)));
}

// The planner's own callback wins when set. Otherwise kernel release and version are joined, so a
// change in either one makes the cached placements stale.
std::string placementOperatingSystem(const Generator::PlacementPlanner& planner) {
    if (planner.operatingSystem) return planner.operatingSystem();
    struct utsname info {};
    if (::uname(&info) != 0) return {};
    return std::string(info.release) + " " + info.version;
}

std::string placementHardware(const Generator::PlacementPlanner& planner) {
    if (planner.hardware) return planner.hardware();
    // An empty hw.model counts as no answer and falls through to the uname machine name.
    if (const auto model = SystemInfo::sysctlString("hw.model"); model && !model->empty()) return *model;
    return placementUnameMachine();
}

// Reads the cache as all or nothing: a missing file, broken JSON, or one entry lacking a field
// gives an empty map. The caller then measures every package again, so a damaged cache costs time
// but does not stop the check.
std::map<std::string, Generator::PlacementRecord> readPlacementCache(const fs::path& file) {
    std::map<std::string, Generator::PlacementRecord> records;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) return {};
        const auto json = nlohmann::json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        for (const auto& [name, value] : json.items()) {
            const auto& key = value.at("key");
            const auto& p = value.at("placement");
            records[name] = {{key.at("bytes").get<std::int64_t>(), key.at("operatingSystem").get<std::string>(),
                              key.at("hardware").get<std::string>()},
                             {p.at("neuralEngine").get<std::int64_t>(), p.at("gpu").get<std::int64_t>(),
                              p.at("cpu").get<std::int64_t>(), p.at("other").get<std::int64_t>(),
                              p.at("unplaced").get<std::int64_t>()}};
        }
    } catch (const std::exception&) {
        return {};
    }
    return records;
}

}  // namespace

// Gives the size part of the cache key. A single file reports its own size; a directory reports
// the sum of its regular files at any depth, so files of 10 and 30 bytes give 40. A location that
// cannot be opened gives 0.
std::int64_t KokoroAneV3FoldedGenerator::packageBytes(const fs::path& location) {
    std::error_code ec;
    if (fs::is_regular_file(location, ec)) {
        const auto size = fs::file_size(location, ec);
        return ec ? 0 : static_cast<std::int64_t>(size);
    }
    std::int64_t total = 0;
    fs::recursive_directory_iterator it(location, ec);
    if (ec) return 0;
    for (const auto& entry : it) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError)) continue;
        const auto size = entry.file_size(entryError);
        // A file whose size cannot be read adds nothing, because the total serves as a key and not
        // as an exact measure.
        if (!entryError) total += static_cast<std::int64_t>(size);
    }
    return total;
}

// Writes the whole map, including packages the current run did not look at, in the layout
// readPlacementCache expects; field names must change in both places together. A standard
// exception is logged and swallowed, since a lost cache means only another measurement.
void KokoroAneV3FoldedGenerator::rememberPlacements(const std::map<std::string, PlacementRecord>& records,
                                                    const fs::path& foldDirectory) {
    const auto file = foldDirectory / placementCacheName;
    try {
        nlohmann::json json = nlohmann::json::object();  // std::map keys: written sorted
        for (const auto& [name, r] : records) {
            json[name] = {{"key",
                           {{"bytes", r.key.bytes},
                            {"operatingSystem", r.key.operatingSystem},
                            {"hardware", r.key.hardware}}},
                          {"placement",
                           {{"neuralEngine", r.placement.neuralEngine},
                            {"gpu", r.placement.gpu},
                            {"cpu", r.placement.cpu},
                            {"other", r.placement.other},
                            {"unplaced", r.placement.unplaced}}}};
        }
        DownloadUtils::writeFileAtomically(file, json.dump(2));
    } catch (const std::exception& e) {
        placementLogger().info("Could not remember the folded generator placement at " + file.string() + ": " +
                               e.what());
    }
}

// Returns normally when every package passes. Buckets after the first refused one are neither
// measured nor looked up in that run.
void KokoroAneV3FoldedGenerator::checkPlacement(const std::map<std::int64_t, fs::path>& compiledURLs,
                                                const fs::path& foldDirectory, const PlacementPlanner* planner,
                                                std::stop_token stop) {
    // Without compute plans nothing is measured, read or written.
    if (planner == nullptr || !planner->measure) return;
    const bool logging = environmentValue("OMBRISONIC_KOKORO_FOLD_PLACEMENT_LOG") == std::optional<std::string>("1");
    auto cache = readPlacementCache(foldDirectory / placementCacheName);
    bool changed = false;
    const auto currentKey = [&](const fs::path& url) {
        return PlacementKey{packageBytes(url), placementOperatingSystem(*planner), placementHardware(*planner)};
    };
    for (const auto& [frames, url] : compiledURLs) {  // std::map: ascending buckets
        const auto name = packagePrefix + std::to_string(frames);
        const auto start = std::chrono::steady_clock::now();
        Placement placement;
        std::string source;
        const auto cached = cache.find(name);
        // The key is computed only when an entry of that name exists, so a first run does not walk
        // the package before measuring it.
        if (cached != cache.end() && cached->second.key == currentKey(url)) {
            placement = cached->second.placement;
            source = "remembered";
        } else {
            try {
                placement = planner->measure(url, platform::ml::ComputeUnits::cpuAndNeuralEngine, stop);
            } catch (const platform::CancellationError&) {
                if (changed) rememberPlacements(cache, foldDirectory);
                throw;
            } catch (const std::exception& e) {
                // Saves the buckets measured earlier in this loop. The package that failed has no
                // entry yet, so the next run tries it again.
                if (changed) rememberPlacements(cache, foldDirectory);
                throw PlacementRefusal(name, std::string("has no compute plan (") + e.what() + ")");
            }
            // Stored before the share is judged, so a refused package is remembered too and is
            // refused next time without a new measurement.
            cache[name] = {currentKey(url), placement};
            changed = true;
            source = "plan";
        }
        if (logging) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            placementLogger().info(fmt::format(
                "{} placement: {} Neural Engine, {} GPU, {} CPU, {} other, {} unplaced ops ({} in {:.2f} s)", name,
                placement.neuralEngine, placement.gpu, placement.cpu, placement.other, placement.unplaced, source,
                seconds));
        }
        // Unplaced ops are left out of the total, so they affect the log line but not the share.
        const std::int64_t total = placement.neuralEngine + placement.gpu + placement.cpu + placement.other;
        const double share = total > 0 ? double(placement.neuralEngine) / double(total) : 0.0;
        // With 190 of 200 ops on the Neural Engine the share is 0.95 and the package passes; with
        // 189 it is 0.945 and is refused. A plan with no placed ops has total 0 and is refused as
        // well, with a share of 0.
        if (total >= 1 && share >= 0.95) continue;
        const auto reason =
            fmt::format("places {:.1f}% of its ops on the Neural Engine ({} CPU, {} GPU of {}), below {:.0f}%",
                        share * 100, placement.cpu, placement.gpu, total, 95.0);
        if (changed) rememberPlacements(cache, foldDirectory);
        throw PlacementRefusal(name, reason);
    }
    if (changed) rememberPlacements(cache, foldDirectory);
}

}  // namespace ombrisonic
