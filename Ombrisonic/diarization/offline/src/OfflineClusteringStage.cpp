#include "ombrisonic/diarization/offline/OfflineClusteringStage.h"

#include "ombrisonic/diarization/offline/EmbeddingExport.h"
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/clustering/AHCClustering.h"
#include "ombrisonic/diarization/offline/clustering/SpeakerCountConstraints.h"
#include "ombrisonic/diarization/offline/clustering/VBxClustering.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace ombrisonic {

namespace {

using StageClock = std::chrono::steady_clock;

double stageSecondsSince(StageClock::time_point start) {
    return std::chrono::duration<double>(StageClock::now() - start).count();
}

std::vector<double> stageUnit(const std::vector<double>& v) {
    double squares = 0.0;
    for (const double x : v) squares += x * x;
    if (!(squares > 0)) return v;
    const double scale = 1.0 / std::sqrt(squares);
    std::vector<double> out(v);
    for (auto& x : out) x *= scale;
    return out;
}

std::vector<std::vector<double>> stageCentroids(const std::vector<std::vector<double>>& filtered,
                                                const VBxOutput& vbx, const std::vector<std::int64_t>& ahcLabels) {
    if (filtered.empty()) return {};
    if (vbx.wasAdjusted && vbx.centroids.rows > 0) {
        std::vector<std::vector<double>> out;
        for (std::size_t r = 0; r < vbx.centroids.rows; ++r) {
            const auto row = vbx.centroids.row(r);
            out.emplace_back(row.begin(), row.end());
        }
        return out;
    }
    const std::size_t d = filtered.front().size();
    const bool anyActive = std::any_of(vbx.pi.begin(), vbx.pi.end(), [](double p) { return p > 1e-7; });
    if (vbx.gamma.rows > 0 && !vbx.pi.empty() && anyActive) {
        std::vector<std::vector<double>> out;
        const std::size_t rows = std::min(filtered.size(), vbx.gamma.rows);
        for (std::size_t s = 0; s < vbx.pi.size(); ++s) {
            if (!(vbx.pi[s] > 1e-7)) continue;
            std::vector<double> sum(d, 0.0);
            double weights = 0.0;
            for (std::size_t k = 0; k < rows; ++k) {
                const double w = s < vbx.gamma.columns ? vbx.gamma.at(k, s) : 0.0;
                if (!(w > 0)) continue;
                for (std::size_t x = 0; x < d && x < filtered[k].size(); ++x) sum[x] += w * filtered[k][x];
                weights += w;
            }
            if (weights > 0) {
                for (auto& x : sum) x /= weights;
            }
            out.push_back(std::move(sum));
        }
        return out;
    }
    if (ahcLabels.size() != filtered.size()) return {};
    std::map<std::int64_t, std::pair<std::vector<double>, double>> sums;
    for (std::size_t k = 0; k < filtered.size(); ++k) {
        auto& [sum, count] = sums.try_emplace(ahcLabels[k], std::vector<double>(d, 0.0), 0.0).first->second;
        for (std::size_t x = 0; x < d && x < filtered[k].size(); ++x) sum[x] += filtered[k][x];
        count += 1.0;
    }
    std::vector<std::vector<double>> out;
    for (auto& [label, entry] : sums) {
        for (auto& x : entry.first) x /= entry.second;
        out.push_back(std::move(entry.first));
    }
    return out;
}

}  // namespace

std::vector<std::vector<double>> OfflineClusteringStage::cosineSimilarities(
    const std::vector<std::vector<double>>& embeddings, const std::vector<std::vector<double>>& centroids) {
    std::vector<std::vector<double>> unitCentroids;
    for (const auto& c : centroids) unitCentroids.push_back(stageUnit(c));
    std::vector<std::vector<double>> scores;
    scores.reserve(embeddings.size());
    for (const auto& e : embeddings) {
        const auto unit = stageUnit(e);
        std::vector<double> row(centroids.size(), 0.0);
        for (std::size_t j = 0; j < unitCentroids.size(); ++j) {
            if (unit.empty() || unit.size() != unitCentroids[j].size()) continue;
            double dot = 0.0;
            for (std::size_t x = 0; x < unit.size(); ++x) dot += unit[x] * unitCentroids[j][x];
            row[j] = dot;
        }
        scores.push_back(std::move(row));
    }
    return scores;
}

DiarizationResult OfflineClusteringStage::run(const PreparedDiarization& prepared,
                                              const OfflineReconstruction::ReembedCallback& spanEmbedder) const {
    static const AppLogger logger("OfflineDiarizer");
    const auto callStart = StageClock::now();
    const auto& timed = prepared.timedEmbeddings;
    if (timed.empty()) throw OfflineDiarizationError::noSpeechDetected();

    std::vector<std::vector<double>> all;
    std::vector<std::int64_t> chunkIndices;
    all.reserve(timed.size());
    chunkIndices.reserve(timed.size());
    for (const auto& t : timed) {
        all.emplace_back(t.embedding256.begin(), t.embedding256.end());
        chunkIndices.push_back(t.chunkIndex);
    }

    const auto clusteringStart = StageClock::now();
    std::vector<std::size_t> valid;
    for (std::size_t i = 0; i < timed.size(); ++i) {
        const auto& e = timed[i].embedding256;
        if (std::all_of(e.begin(), e.end(), [](float x) { return std::isfinite(x); })) valid.push_back(i);
    }
    if (valid.empty()) {
        for (std::size_t i = 0; i < timed.size(); ++i) valid.push_back(i);
    }
    // Usually every embedding is finite: the filtered set is then `all` itself,
    // not a second copy of it.
    std::vector<std::vector<double>> filteredCopy;
    std::vector<std::vector<double>> filteredRho;
    const bool allValid = valid.size() == all.size();
    if (!allValid) filteredCopy.reserve(valid.size());
    filteredRho.reserve(valid.size());
    for (const auto i : valid) {
        if (!allValid) filteredCopy.push_back(all[i]);
        filteredRho.push_back(timed[i].rho128);
    }
    const auto& filtered = allValid ? all : filteredCopy;
    logger.debug("Clustering will use " + std::to_string(valid.size()) + "/" + std::to_string(timed.size()) +
                 " embeddings (NaN filtered)");

    std::vector<std::int64_t> ahcLabels;
    if (filtered.size() >= 2) {
        ahcLabels = AHCClustering{}.cluster(filtered, config.clustering.threshold);
    } else if (filtered.size() == 1) {
        ahcLabels = {0};
    }

    VBxOutput vbx;
    if (!filteredRho.empty() && !ahcLabels.empty()) {
        std::optional<SpeakerCountConstraints> bounds;
        const auto& c = config.clustering;
        if (c.numSpeakers || c.minSpeakers || c.maxSpeakers) {
            bounds = SpeakerCountConstraints::resolve(static_cast<std::int64_t>(filtered.size()), c.numSpeakers,
                                                      c.minSpeakers, c.maxSpeakers);
        }
        VBxClustering clustering;
        clustering.config = config;
        clustering.psi = psi;
        vbx = VBxClustering::enforceSpeakerCount(clustering.cluster(filteredRho, ahcLabels), filtered, bounds);
    } else {
        vbx.hardClusters = ahcLabels;
        vbx.numClusters = ahcLabels.empty() ? 0 : *std::max_element(ahcLabels.begin(), ahcLabels.end()) + 1;
    }

    auto centroids = stageCentroids(filtered, vbx, ahcLabels);
    if (centroids.empty()) {
        std::vector<double> mean(all.front().size(), 0.0);
        for (const auto& e : all) {
            for (std::size_t x = 0; x < mean.size() && x < e.size(); ++x) mean[x] += e[x];
        }
        for (auto& x : mean) x /= static_cast<double>(all.size());
        centroids.push_back(std::move(mean));
    }

    const auto scores = cosineSimilarities(all, centroids);
    std::vector<std::int64_t> assignments;
    if (config.clustering.constrainedAssignment && !vbx.wasAdjusted && centroids.size() >= 2) {
        assignments = assignWithinChunks(scores, chunkIndices);
    } else {
        for (const auto& row : scores) {
            std::int64_t best = 0;
            double bestScore = -std::numeric_limits<double>::infinity();
            for (std::size_t j = 0; j < row.size(); ++j) {
                if (row[j] > bestScore) {
                    bestScore = row[j];
                    best = static_cast<std::int64_t>(j);
                }
            }
            assignments.push_back(best);
        }
    }

    const auto& seg = prepared.segmentation;
    std::vector<std::vector<std::int64_t>> matrix(
        static_cast<std::size_t>(std::max<std::int64_t>(seg.numChunks, 0)),
        std::vector<std::int64_t>(static_cast<std::size_t>(std::max<std::int64_t>(seg.numSpeakers, 0)), -2));
    for (std::size_t i = 0; i < assignments.size() && i < timed.size(); ++i) {
        const auto chunk = timed[i].chunkIndex;
        const auto speaker = timed[i].speakerIndex;
        const auto a = assignments[i];
        if (chunk < 0 || chunk >= seg.numChunks || speaker < 0 || speaker >= seg.numSpeakers) continue;
        if (a < 0 || a >= static_cast<std::int64_t>(centroids.size())) continue;
        matrix[static_cast<std::size_t>(chunk)][static_cast<std::size_t>(speaker)] = a;
    }

    const double clusteringSeconds = stageSecondsSince(clusteringStart);
    if (assignments.empty()) {
        logger.debug("Clustering completed in " + std::to_string(clusteringSeconds) + "s with no assignments");
    } else {
        std::map<std::int64_t, std::int64_t> histogram;
        for (const auto a : assignments) ++histogram[a];
        std::string text;
        for (const auto& [speaker, count] : histogram) {
            text += (text.empty() ? "" : ", ") + std::to_string(speaker) + ": " + std::to_string(count);
        }
        logger.debug("Clustering completed in " + std::to_string(clusteringSeconds) + "s with " +
                     std::to_string(centroids.size()) + " centroids (assignment histogram: [" + text + "])");
    }

    OfflineReconstruction reconstruction;
    reconstruction.config = config;
    const bool reembed = config.zeroVoteReembed.enabled && !centroids.empty() && spanEmbedder;
    DiarizationResult result;
    result.segments = reconstruction.buildSegments(seg, matrix, centroids,
                                                   reembed ? spanEmbedder : OfflineReconstruction::ReembedCallback{});
    result.speakerDatabase = OfflineReconstruction::buildSpeakerDatabase(result.segments);

    if (config.exportSettings.embeddingsPath) exportEmbeddings(timed, assignments, *config.exportSettings.embeddingsPath);

    if (config.exposeChunkEmbeddings) {
        std::vector<ChunkEmbedding> chunks;
        if (timed.size() == assignments.size()) {
            for (std::size_t i = 0; i < timed.size(); ++i) {
                ChunkEmbedding c;
                c.speakerId = "S" + std::to_string(assignments[i] + 1);
                c.chunkIndex = timed[i].chunkIndex;
                c.speakerIndex = timed[i].speakerIndex;
                c.startTimeSeconds = timed[i].startTime;
                c.endTimeSeconds = timed[i].endTime;
                c.embedding256 = timed[i].embedding256;
                c.rho128 = timed[i].rho128;
                chunks.push_back(std::move(c));
            }
        } else {
            logger.warning("buildPublicChunkEmbeddings: timedEmbeddings.count (" + std::to_string(timed.size()) +
                           ") != assignments.count (" + std::to_string(assignments.size()) +
                           "); chunkEmbeddings will be empty");
        }
        result.chunkEmbeddings = std::move(chunks);
    }

    const double wall = stageSecondsSince(callStart);
    double post = prepared.prepareWallSeconds + wall - prepared.segmentationSeconds -
                  prepared.embeddingExtractionSeconds - clusteringSeconds;
    if (!(post >= 0)) post = 0.0;
    result.timings = PipelineTimings(modelCompilationSeconds, prepared.audioLoadingSeconds,
                                     prepared.segmentationSeconds, prepared.embeddingExtractionSeconds,
                                     clusteringSeconds, post);
    return result;
}

}  // namespace ombrisonic
