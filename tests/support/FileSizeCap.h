#pragma once
// A full disk for the test: no file of this process grows past `bytes` while
// it lives (root's writes too); lifted when it goes.

#include <csignal>

#include <sys/resource.h>

namespace tvtest {

class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit capped = before_;
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() { ::setrlimit(RLIMIT_FSIZE, &before_); }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    rlimit before_{};
};

}  // namespace tvtest
