/*
 * Maps an AudioSource to a fixed lowercase word; a value outside the handled cases gives
 * "unknown".
 */
#include "ombrisonic/foundation/AudioSource.h"

namespace ombrisonic {

std::string_view toString(AudioSource source) {
    switch (source) {
        case AudioSource::microphone: return "microphone";
        case AudioSource::system: return "system";
    }
    return "unknown";
}

}  // namespace ombrisonic
