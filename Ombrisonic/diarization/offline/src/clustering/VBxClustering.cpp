/*
 * Refines a warm-start labelling of feature rows by variational Bayes iterations and, when speaker
 * bounds are given, can replace the result with a k-means clustering of embeddings. cluster()
 * flattens the rows, turns the labels into a one-hot matrix and hands both to runVBx(), whose
 * gamma it reduces to one label per row. enforceSpeakerCount() works on such an output and changes
 * it only when a cluster count lies outside the bounds. Matrices are row-major: X and rho are
 * frames by dimensions, gamma is frames by speakers, invL and alpha are speakers by dimensions.
 */
#include "ombrisonic/diarization/offline/clustering/VBxClustering.h"

#include "NumberText.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/diarization/offline/clustering/KMeansClustering.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace ombrisonic {

namespace {

constexpr double vbxLog2Pi = 1.8378770664093453;

const AppLogger& enforcementLogger() {
    static const AppLogger logger("OfflineVBx");
    return logger;
}

// False for NaN, infinities and zero, so a value that passes can be used as a divisor or inside a
// logarithm.
bool vbxFinitePositive(double value) { return std::isfinite(value) && value > 0; }

// softmax(factor × row) in place; uniform when the sum is unusable.
void vbxSmoothRow(std::span<double> row, double factor) {
    // Subtracting the maximum makes the largest exponent 0, so exp cannot overflow whatever the
    // factor. Row {0, 1} with factor 7 becomes {0, 7}, then {exp(-7), 1}, and ends near {0.0009,
    // 0.9991}. A NaN entry is passed over by std::max but spoils the sum, which selects the
    // uniform row.
    double maximum = -std::numeric_limits<double>::infinity();
    for (auto& x : row) {
        x *= factor;
        maximum = std::max(maximum, x);
    }
    double sum = 0.0;
    for (auto& x : row) {
        x = std::exp(x - maximum);
        sum += x;
    }
    const double uniform = 1.0 / static_cast<double>(row.size());
    for (auto& x : row) x = vbxFinitePositive(sum) ? x / sum : uniform;
}

// Scales the row to sum to one. An all-zero row of four becomes 0.25 in each place.
void vbxNormaliseRow(std::span<double> row) {
    double sum = 0.0;
    for (const double x : row) sum += x;
    const double uniform = 1.0 / static_cast<double>(row.size());
    for (auto& x : row) x = vbxFinitePositive(sum) ? x / sum : uniform;
}

bool vbxOutsideInt32(std::int64_t value) {
    return value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max();
}

// Returns a copy scaled to unit length, so {3, 4} gives {0.6, 0.8}. Rows with a norm of 1e-10 or
// less are returned as given, which avoids dividing by almost nothing.
std::vector<double> vbxNormalisedRow(const std::vector<double>& row) {
    double sum = 0.0;
    for (const double x : row) sum += x * x;
    const double norm = std::sqrt(sum);
    std::vector<double> out(row);
    if (norm > 1e-10) {
        const double scale = 1.0 / norm;
        for (auto& x : out) x *= scale;
    }
    return out;
}

// Sums the squared distances from each row to the centroid of its label; rows whose label has no
// centroid add nothing. Lower means tighter clusters.
double vbxInertia(const std::vector<std::vector<double>>& normalised, const KMeansResult& run) {
    double inertia = 0.0;
    for (std::size_t i = 0; i < normalised.size() && i < run.labels.size(); ++i) {
        const auto label = run.labels[i];
        if (label < 0 || static_cast<std::size_t>(label) >= run.centroids.rows) continue;
        const auto centroid = run.centroids.row(static_cast<std::size_t>(label));
        if (centroid.size() != normalised[i].size()) {
            // A centroid of the wrong width lifts the total to at least the largest double, so the
            // strict comparison in enforceSpeakerCount() can never select this run.
            inertia += std::numeric_limits<double>::max();
            continue;
        }
        for (std::size_t d = 0; d < centroid.size(); ++d) {
            const double diff = normalised[i][d] - centroid[d];
            inertia += diff * diff;
        }
    }
    return inertia;
}

}  // namespace

// Alternates between fitting speaker models to gamma and recomputing gamma from the models, until
// the objective settles or maxIterations is reached. X must hold n × D values and Phi at least D.
// gamma is a by-value copy that is rewritten in place. With no iterations the result is the
// smoothed gamma, uniform weights and an empty elbos.
VBxRun VBxClustering::runVBx(const std::vector<double>& X, std::int64_t n, std::int64_t D,
                             const std::vector<double>& Phi, FlatMatrix<double> gamma, std::int64_t S,
                             double tolerance, double Fa, double Fb, double smoothing, std::int64_t maxIterations) {
    // CBLAS takes its sizes as int here, so the ranges are checked before the narrowing casts
    // below. cluster() catches the exception and keeps the warm start.
    if (vbxOutsideInt32(n)) throw ASRError::processingFailed("VBx frame count exceeds supported range");
    if (vbxOutsideInt32(S)) throw ASRError::processingFailed("VBx speaker count exceeds supported range");
    if (vbxOutsideInt32(D)) throw ASRError::processingFailed("VBx feature dimension exceeds supported range");
    const auto rows = static_cast<std::size_t>(n);
    const auto speakers = static_cast<std::size_t>(S);
    const auto dims = static_cast<std::size_t>(D);
    const auto n32 = static_cast<int>(n);
    const auto s32 = static_cast<int>(S);
    const auto d32 = static_cast<int>(D);

    // A negative or NaN smoothing skips the softmax, leaving only the plain normalisation below.
    // Smoothing softens a one-hot row, so that other speakers keep a little weight and can still
    // gain the frame.
    if (!(smoothing < 0) && !std::isnan(smoothing)) {
        for (std::size_t t = 0; t < rows; ++t) vbxSmoothRow(gamma.row(t), smoothing);
    }
    for (std::size_t t = 0; t < rows; ++t) vbxNormaliseRow(gamma.row(t));
    std::vector<double> pi(speakers, 1.0 / static_cast<double>(S));

    std::vector<double> phi(dims);
    std::vector<double> rho(rows * dims);
    std::vector<double> G(rows);
    // The floor keeps the square root real and each dimension's weight above zero.
    for (std::size_t d = 0; d < dims; ++d) phi[d] = std::max(Phi[d], 1e-12);
    for (std::size_t t = 0; t < rows; ++t) {
        double squares = 0.0;
        for (std::size_t d = 0; d < dims; ++d) {
            const double x = X[t * dims + d];
            // Putting the square root of phi into rho turns the score of a frame against a speaker
            // into a plain dot product, so one matrix product yields them all.
            rho[t * dims + d] = x * std::sqrt(phi[d]);
            squares += x * x;
        }
        // Log density of the frame under a standard normal; a zero row with D = 2 gives about
        // -1.838. It shifts all speakers of a frame equally, so it affects the objective but not
        // gamma.
        G[t] = -0.5 * (squares + static_cast<double>(D) * vbxLog2Pi);
    }

    // Fa scales the evidence of the frames and Fb the pull of the prior, so only their ratio
    // enters the speaker models.
    const double r = Fa / Fb;
    const double h = 0.5 * Fb;
    std::vector<double> elbos;
    elbos.reserve(static_cast<std::size_t>(std::max<std::int64_t>(maxIterations, 1)));
    double previous = std::numeric_limits<double>::lowest();
    const std::vector<double> ones(rows, 1.0);
    std::vector<double> Ns(speakers);
    std::vector<double> invL(speakers * dims);
    std::vector<double> alpha(speakers * dims);
    std::vector<double> term(speakers);
    std::vector<double> logp(rows * speakers);
    std::vector<double> lpi(speakers);
    std::vector<double> a(speakers);

    for (std::int64_t iteration = 0; iteration < maxIterations; ++iteration) {
        // Ns = gammaᵀ · 1
        cblas_dgemv(CblasRowMajor, CblasTrans, n32, s32, 1.0, gamma.data.data(), s32, ones.data(), 1, 0.0, Ns.data(),
                    1);
        for (std::size_t s = 0; s < speakers; ++s) {
            for (std::size_t d = 0; d < dims; ++d) {
                // Posterior variance of the speaker model in this dimension. With phi = 1, r = 0.5
                // and Ns = 6, q is 4 and the variance 0.25; a speaker without frames keeps the
                // prior variance 1.
                const double q = phi[d] * (Ns[s] * r) + 1.0;
                invL[s * dims + d] = q <= 1e-12 ? 1e12 : 1.0 / q;
            }
        }
        // alpha = gammaᵀ · rho, then scaled elementwise by r × invL
        cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, s32, d32, n32, 1.0, gamma.data.data(), s32, rho.data(),
                    d32, 0.0, alpha.data(), d32);
        // Needs the invL of this same iteration, so the variance loop has to come first.
        for (std::size_t k = 0; k < alpha.size(); ++k) alpha[k] *= r * invL[k];
        for (std::size_t s = 0; s < speakers; ++s) {
            double sum = 0.0;
            for (std::size_t d = 0; d < dims; ++d) {
                const double al = alpha[s * dims + d];
                // Expected squared model size weighted by phi. It is the same for every frame,
                // hence computed once per speaker ahead of the frame loop.
                sum += (invL[s * dims + d] + al * al) * phi[d];
            }
            term[s] = sum;
        }
        // logp = rho · alphaᵀ
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n32, s32, d32, 1.0, rho.data(), d32, alpha.data(), d32,
                    0.0, logp.data(), s32);
        // The floor keeps the logarithm finite when a weight has dropped to zero; the lowest value
        // is about -18.4. In the first pass pi is uniform, later it comes from the previous
        // iteration.
        for (std::size_t s = 0; s < speakers; ++s) lpi[s] = std::log(std::max(pi[s], 1e-8));

        double logLikelihood = 0.0;
        for (std::size_t t = 0; t < rows; ++t) {
            double maximum = -std::numeric_limits<double>::infinity();
            for (std::size_t s = 0; s < speakers; ++s) {
                a[s] = Fa * (logp[t * speakers + s] - 0.5 * term[s] + G[t]) + lpi[s];
                maximum = std::max(maximum, a[s]);
            }
            // Log-sum-exp: scores of -1000 and -1001 would both underflow to 0, but after
            // subtracting the maximum they give 1 and 0.368, and log(z) + maximum is about
            // -999.69.
            double z = 0.0;
            for (std::size_t s = 0; s < speakers; ++s) {
                a[s] = std::exp(a[s] - maximum);
                z += a[s];
            }
            auto row = gamma.row(t);
            if (vbxFinitePositive(z)) {
                for (std::size_t s = 0; s < speakers; ++s) row[s] = a[s] / z;
                logLikelihood += std::log(z) + maximum;
            } else {
                std::fill(row.begin(), row.end(), 1.0 / static_cast<double>(S));
                logLikelihood += maximum;
            }
        }
        // The new weights are the column sums of the gamma just written, then scaled to sum to
        // one.
        cblas_dgemv(CblasRowMajor, CblasTrans, n32, s32, 1.0, gamma.data.data(), s32, ones.data(), 1, 0.0, pi.data(),
                    1);
        double total = 0.0;
        for (const double p : pi) total += p;
        for (auto& p : pi) p = vbxFinitePositive(total) ? p / total : 1.0 / static_cast<double>(S);

        double logSum = 0.0;
        double invSum = 0.0;
        double alphaSquares = 0.0;
        for (std::size_t k = 0; k < invL.size(); ++k) {
            logSum += std::log(invL[k]);
            invSum += invL[k];
            alphaSquares += alpha[k] * alpha[k];
        }
        // The bracket is the prior penalty of the speaker models. An unused speaker has invL = 1
        // and alpha = 0 and so adds 0 - 1 - 0 + 1 = 0 per dimension.
        const double elbo =
            logLikelihood + h * (logSum - invSum - alphaSquares + static_cast<double>(S) * static_cast<double>(D));
        elbos.push_back(elbo);
        // The first pass has no earlier value to compare with. The absolute difference also stops
        // the loop on a small decrease, and the last objective is already stored by then.
        if (iteration > 0 && std::abs(elbo - previous) < tolerance) break;
        previous = elbo;
    }
    return {std::move(gamma), std::move(pi), std::move(elbos)};
}

// Returns an empty output when there are no rows or the first row is empty. The width comes from
// the first row, and every other row must have at least that many values because copy_n reads D
// from each.
VBxOutput VBxClustering::cluster(const std::vector<std::vector<double>>& features,
                                 const std::vector<std::int64_t>& warmStartLabels) const {
    const std::size_t n = features.size();
    if (n == 0) return {};
    const std::size_t D = features.front().size();
    if (D == 0) {
        logger.error("VBx received empty feature vectors");
        return {};
    }

    std::vector<double> Phi = psi;
    if (Phi.size() != D) {
        logger.warning("PLDA psi dimension (" + std::to_string(psi.size()) + ") mismatches rho dimension (" +
                       std::to_string(D) + "); falling back to identity");
        // Weights of one treat every dimension alike and give runVBx() the D entries it reads.
        Phi.assign(D, 1.0);
    }

    std::map<std::int64_t, std::int64_t> histogram;
    for (const auto label : warmStartLabels) ++histogram[label];
    // S counts distinct labels, not the largest label plus one; without labels there is a single
    // cluster.
    const std::size_t S = histogram.empty() ? 1 : histogram.size();
    std::string text = "[";
    for (const auto& [label, count] : histogram) {
        if (text.size() > 1) text += ", ";
        text += std::to_string(label) + ": " + std::to_string(count);
    }
    logger.debug("VBx warm start clusters: " + std::to_string(S) + " histogram: " + text + "]");

    std::vector<double> X(n * D);
    for (std::size_t t = 0; t < n; ++t) std::copy_n(features[t].begin(), D, X.begin() + static_cast<long>(t * D));

    FlatMatrix<double> initial(n, S, 0.0);
    if (warmStartLabels.empty()) {
        std::fill(initial.data.begin(), initial.data.end(), 1.0 / static_cast<double>(S));
    } else {
        // Rows beyond the last label stay all zero, which the softmax in runVBx() turns into a
        // uniform row.
        for (std::size_t j = 0; j < warmStartLabels.size() && j < n; ++j) {
            // Labels are expected to run from 0 to S - 1. With {0, 0, 5}, S is 2 and label 5 lands
            // in column 1; negative labels land in column 0.
            const auto c = std::clamp<std::int64_t>(warmStartLabels[j], 0, static_cast<std::int64_t>(S) - 1);
            initial.at(j, static_cast<std::size_t>(c)) = 1.0;
        }
    }

    VBxRun run;
    try {
        run = runVBx(X, static_cast<std::int64_t>(n), static_cast<std::int64_t>(D), Phi, initial,
                     static_cast<std::int64_t>(S), config.vbx.convergenceTolerance, config.clustering.warmStartFa,
                     config.clustering.warmStartFb, 7.0, config.vbx.maxIterations);
    } catch (const std::exception& error) {
        logger.error(std::string("VBx failed to prepare BLAS arguments: ") + error.what());
        // runVBx() worked on its own copy, so initial still holds the warm start and the labels
        // below follow it.
        run = {initial, std::vector<double>(S, 1.0 / static_cast<double>(S)), {}};
    }

    VBxOutput output;
    output.hardClusters.reserve(n);
    for (std::size_t t = 0; t < n; ++t) {
        const auto row = run.gamma.row(t);
        std::size_t best = 0;
        for (std::size_t s = 1; s < row.size(); ++s) {
            // The strict comparison gives ties to the lowest index, so {0.5, 0.5} yields 0.
            if (row[s] > row[best]) best = s;
        }
        output.hardClusters.push_back(static_cast<std::int64_t>(best));
    }
    if (run.pi.empty()) {
        logger.debug("VBx mixture weights unavailable");
    } else {
        const auto [low, high] = std::minmax_element(run.pi.begin(), run.pi.end());
        logger.debug("VBx mixture weights \u2013 min: " + offline_text::shortestDecimal(*low) +
                     ", max: " + offline_text::shortestDecimal(*high) + ", count: " + std::to_string(run.pi.size()));
    }
    output.gamma = std::move(run.gamma);
    output.pi = std::move(run.pi);
    output.elbos = std::move(run.elbos);
    // Counts the columns of gamma, including clusters that no row ended up in.
    output.numClusters = static_cast<std::int64_t>(S);
    return output;
}

// Returns the output unchanged without constraints or when both counts are within bounds.
// Otherwise it re-clusters to the nearer bound: 6 assigned clusters under [1, 4] become 4.
VBxOutput VBxClustering::enforceSpeakerCount(VBxOutput output, const std::vector<std::vector<double>>& embeddings,
                                             const std::optional<SpeakerCountConstraints>& constraints) {
    if (!constraints) return output;
    const auto assigned = output.assignedClusterCount();
    const auto active = output.activeClusterCount();
    const auto lower = constraints->minSpeakers;
    const auto upper = constraints->maxSpeakers;
    // The active count decides only when the assigned count is acceptable. With bounds [2, 3], 3
    // assigned and 5 active, count is 5 and the target 3.
    const auto count = (assigned < lower || assigned > upper) ? assigned : active;
    if (count >= lower && count <= upper) return output;
    const auto target = count < lower ? lower : upper;
    enforcementLogger().info("Speaker count " + std::to_string(count) + " outside bounds [" + std::to_string(lower) +
                             ", " + std::to_string(upper) + "]; re-clustering to " + std::to_string(target));

    KMeansResult chosen;
    if (target < static_cast<std::int64_t>(embeddings.size())) {
        std::vector<std::vector<double>> normalised;
        normalised.reserve(embeddings.size());
        for (const auto& row : embeddings) normalised.push_back(vbxNormalisedRow(row));
        double bestInertia = std::numeric_limits<double>::max();
        bool kept = false;
        // Fixed seeds make the ten restarts repeatable, and the strict comparison keeps the
        // earliest seed among equals.
        for (std::uint64_t seed = 0; seed < 10; ++seed) {
            auto run = KMeansClustering::cluster(embeddings, target, 100, seed);
            const double inertia = vbxInertia(normalised, run);
            if (inertia < bestInertia) {
                bestInertia = inertia;
                chosen = std::move(run);
                kept = true;
            }
        }
        // Reached when no run had an inertia below the largest double, for example when every one
        // was NaN.
        if (!kept) chosen = KMeansClustering::cluster(embeddings, target, 100, 0);
    } else {
        chosen = KMeansClustering::cluster(embeddings, target, 100, 0);
    }

    // Only labels, centroids and counts are replaced; gamma, pi and elbos still describe the VBx
    // run and not these labels.
    output.hardClusters = std::move(chosen.labels);
    output.centroids = std::move(chosen.centroids);
    output.numClusters = target;
    output.wasAdjusted = true;
    output.originalClusterCount = count;
    return output;
}

}  // namespace ombrisonic
