#pragma once
// The progress of installing an export set, on one scale: the download
// covers 0 ... kFetchedShare, the hash check of the fetched files the rest,
// and 1 is reported once the set is usable. A report never goes below the
// last one. Reports come from one thread at a time (the installing thread and
// the transfers it drives); not synchronised.
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/download/DownloadConfig.h"

namespace ombrisonic::PublicExportSet {

class ExportInstallProgress {
public:
    // `start`: where the bar stands already (bytes fetched earlier).
    ExportInstallProgress(const ProgressHandler& handler, double start);

    // A handler for the repository download's own reports.
    ProgressHandler fetching();
    // A handler for the hash check.
    CheckProgress checking();
    // A check found damaged files, which are fetched again: the bar goes back to `start`.
    void restartAt(double start);
    // The set is usable.
    void finished();

private:
    void report(double fraction, DownloadPhase phase);

    const ProgressHandler& handler_;
    double last_;
};

}  // namespace ombrisonic::PublicExportSet
