#pragma once
// The one logger of the Kokoro resource downloads.

#include "ombrisonic/foundation/AppLogger.h"

namespace ombrisonic::KokoroAneResourceDownloader {

const AppLogger& downloaderLogger();

}  // namespace ombrisonic::KokoroAneResourceDownloader
