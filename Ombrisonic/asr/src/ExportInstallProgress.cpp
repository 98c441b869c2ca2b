/*
 * Maps two kinds of progress, bytes fetched and bytes hashed, onto one bar that the caller's
 * handler sees. The handlers from fetching() and checking() scale their share to their part of the
 * bar and pass it to report(), which holds back any fall. They capture this object, and it keeps a
 * reference to the caller's handler, so both must live as long as reports can come.
 */
#include "ExportInstallProgress.h"

#include "ombrisonic/download/ModelHub.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic::PublicExportSet {

using LocalModelCheck::kFetchedShare;

ExportInstallProgress::ExportInstallProgress(const ProgressHandler& handler, double start)
    : handler_(handler), last_(std::clamp(start, 0.0, kFetchedShare)) {}

ProgressHandler ExportInstallProgress::fetching() {
    if (!handler_) return {};
    return [this](const DownloadProgress& progress) {
        const double share = std::clamp(progress.fractionCompleted / ModelHub::kRepositoryDownloadShare, 0.0, 1.0);
        // A share that is not a number counts as nothing fetched.
        report(kFetchedShare * (std::isnan(share) ? 0.0 : share), progress.phase);
    };
}

CheckProgress ExportInstallProgress::checking() {
    if (!handler_) return {};
    return [this](std::int64_t hashed, std::int64_t total, const std::string& file) {
        // With nothing to hash the share is 1, which also avoids a division by zero.
        const double share = total > 0 ? std::clamp(static_cast<double>(hashed) / static_cast<double>(total), 0.0, 1.0)
                                       : 1.0;
        // 1 itself is reported by finished(), once the outcome is recorded.
        report(kFetchedShare + (1.0 - kFetchedShare) * 0.99 * share, DownloadPhase::verifying(file));
    };
}

// Sets last_ directly, since report() would ignore a lower value; the handler hears of it with the
// next report.
void ExportInstallProgress::restartAt(double start) { last_ = std::clamp(start, 0.0, kFetchedShare); }

void ExportInstallProgress::finished() { report(1.0, DownloadPhase::verifying("")); }

void ExportInstallProgress::report(double fraction, DownloadPhase phase) {
    last_ = std::max(last_, fraction);
    if (handler_) handler_(DownloadProgress{last_, std::move(phase)});
}

}  // namespace ombrisonic::PublicExportSet
