#pragma once
// Tells when what the sound server offers for recording may have changed:
// the server came or went, an input source was plugged in, removed or
// renamed, or the default source changed, or the server stopped answering
// (it hangs) or answers again; also once its first attempt has an answer,
// whatever it is. While no server answers it tries again every
// second or so, so a server started later (or again) is seen.
// Made and destroyed on one thread; `changed` runs on the watch's own
// threads (two calls may overlap) and should only hand the news on (it must
// not destroy the watch).

#include <functional>
#include <memory>

namespace platform::audio {

class SoundServerSourceWatch {
public:
    virtual ~SoundServerSourceWatch() = default;
};

// Once the watch is destroyed `changed` has returned and runs no more.
// `unanswered` (may be empty) runs on the watch's thread, before the
// `changed` of the hang, when a connected server stops answering: a read
// asked then would only wait its bound to find the same.
std::unique_ptr<SoundServerSourceWatch> watchSoundServerSources(std::function<void()> changed,
                                                                std::function<void()> unanswered = {});

}  // namespace platform::audio
