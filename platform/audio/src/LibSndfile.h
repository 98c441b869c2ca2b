#pragma once
// libsndfile, opened when a file is first read or written through it (the WAV
// writer and the PCM/FLAC decoder), so programs that never touch an audio file
// do not load it, nor the codec libraries it needs. The functions they call:

#include "platform/loader/SharedLibrary.h"

#include <sndfile.h>

namespace platform::audio::detail {

struct LibSndfile {
    decltype(&::sf_open) sf_open;
    decltype(&::sf_close) sf_close;
    decltype(&::sf_command) sf_command;
    decltype(&::sf_error) sf_error;
    decltype(&::sf_error_number) sf_error_number;
    decltype(&::sf_strerror) sf_strerror;
    decltype(&::sf_seek) sf_seek;
    decltype(&::sf_readf_float) sf_readf_float;
    decltype(&::sf_writef_float) sf_writef_float;
    decltype(&::sf_write_sync) sf_write_sync;
};

// Throws std::runtime_error naming the library when it cannot be loaded; a
// later call tries again.
inline const LibSndfile& libsndfile() {
    static const LibSndfile functions = [] {
        const auto find = [](auto& function, const char* name) { loadFunction(function, "libsndfile.so.1", name); };
        LibSndfile f{};
        find(f.sf_open, "sf_open");
        find(f.sf_close, "sf_close");
        find(f.sf_command, "sf_command");
        find(f.sf_error, "sf_error");
        find(f.sf_error_number, "sf_error_number");
        find(f.sf_strerror, "sf_strerror");
        find(f.sf_seek, "sf_seek");
        find(f.sf_readf_float, "sf_readf_float");
        find(f.sf_writef_float, "sf_writef_float");
        find(f.sf_write_sync, "sf_write_sync");
        return f;
    }();
    return functions;
}

}  // namespace platform::audio::detail
