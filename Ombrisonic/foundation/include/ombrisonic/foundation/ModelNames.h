#pragma once
// The package's dictionary of model file names and the required-file set of
// each repository: what the download fetches and the cache check tests.

#include "ombrisonic/foundation/ModelNameSet.h"
#include "ombrisonic/foundation/ModelNamesAuxiliary.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/foundation/Repo.h"

#include <optional>
#include <string_view>

namespace ombrisonic::ModelNames {

// The names a repository needs, relative to its local folder. The variant
// picks a precision, pack or single model where the repository has them
// (compared exactly) and is ignored elsewhere. A dictation model whose
// public export is installed in the registry (PublicModelExports) needs the
// export's files. Thread-safe.
ModelNameSet requiredModelNames(Repo repo, std::optional<std::string_view> variant = std::nullopt);

}  // namespace ombrisonic::ModelNames
