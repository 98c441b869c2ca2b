/*
 * Hands callers one shared, default-constructed configuration, built on first use.
 */
#include "ombrisonic/asr/TdtConfig.h"

namespace ombrisonic {

const TdtConfig& TdtConfig::defaultConfig() {
    static const TdtConfig config;
    return config;
}

}  // namespace ombrisonic
