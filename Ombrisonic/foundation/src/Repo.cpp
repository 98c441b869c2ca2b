/*
 * Holds the catalogue of model repositories and answers lookups by case or by raw value. A
 * constexpr table gives one row per case, with optional overrides for the derived fields. On first
 * use the catalogue expands each row into owned strings, stores them in case order and indexes
 * them by raw value. The accessors convert a case to its position and return references into that
 * shared object, so they build no strings per call and the results stay valid until static
 * destruction. Position and case value must agree, which a static_assert checks at compile time.
 */
#include "ombrisonic/foundation/Repo.h"

#include <array>
#include <unordered_map>

namespace ombrisonic {
namespace {

// One catalogue row. A null field takes the rule: name = raw value without the
// owner; sub path = raw value after its first two components; folder = name
// with every "-coreml" removed.
struct RepoRow {
    // Must equal the row's position in the table; the static_assert below enforces it.
    Repo::Case value;
    // At least an owner and a repository, split by a slash; further components name a folder
    // inside the repository. It is the lookup key of fromRawValue, so each row needs its own.
    const char* rawValue;
    // Set where the rule does not give the wanted name: "owner/dulm-3.0-coreml/dulm-3.0" would be
    // named "dulm-3.0-coreml/dulm-3.0", and the row shortens it to "dulm-3.0-coreml".
    const char* name;
    // Set where the folder in the repository differs from the raw value's tail, as with tail
    // "2240ms" and sub path "nemotron_coreml_2240ms".
    const char* subPath;
    // Used exactly as written, so an override may keep "-coreml", which the rule would strip, and
    // may contain slashes, as in "ls-eend/ami".
    const char* folderName;
    // Either a branch name such as "main" or a commit hash, which holds the row to one fixed
    // state. There is no rule for a null here, so each row must give it.
    const char* revision;
};

// clang-format off
constexpr std::array<RepoRow, Repo::caseCount> kRows{{
    {Repo::Case::vornaForms, "Glimmerstrands/vorna-forms-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::vad, "Glimmerstrands/silero-vad-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::localVqe, "Glimmerstrands/localvqe-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::parakeetV3, "Glimmerstrands/parakeet-tdt-0.6b-v3-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::parakeetRedux, "Glimmerstrands/parakeet-redux-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::parakeetUltra, "Glimmerstrands/parakeet-ultra-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::tresko2, "Glimmerstrands/tresko-2-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::tresko25, "Orvendale/tresko-2.5-ane-coreml", "tresko-2.5-coreml", nullptr, nullptr, "a3de99843d5a0c69ea83ba83aa2ff60f28783da8"},
    {Repo::Case::dulm3, "Glimmerstrands/dulm-3.0-coreml/dulm-3.0", "dulm-3.0-coreml", nullptr, "dulm-3.0", "main"},
    {Repo::Case::dulm3Clean, "Glimmerstrands/dulm-3.0-coreml/dulm-3.0-clean", "dulm-3.0-coreml", nullptr, "dulm-3.0-clean", "main"},
    {Repo::Case::parakeetV2, "Glimmerstrands/parakeet-tdt-0.6b-v2-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::parakeetCtc110m, "Glimmerstrands/parakeet-ctc-110m-coreml", nullptr, nullptr, "parakeet-ctc-110m-coreml", "main"},
    {Repo::Case::parakeetCtc06b, "Glimmerstrands/parakeet-ctc-0.6b-coreml", nullptr, nullptr, "parakeet-ctc-0.6b-coreml", "main"},
    {Repo::Case::senseVoiceSmall, "Glimmerstrands/sensevoice-small-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::nemotron35TranscribeLite, "Glimmerstrands/nemotron-3.5-transcribe-lite-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::lfm3Audio, "Glimmerstrands/lfm3-audio-2b-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::lfm3AudioCoreAI, "Glimmerstrands/lfm3-audio-2b-coreai", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::campPlus, "Glimmerstrands/campplus-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::fsmnVad, "Glimmerstrands/fsmn-vad-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::paraformerLargeZh, "Glimmerstrands/paraformer-large-zh-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::parakeetJa, "Glimmerstrands/parakeet-0.6b-ja-coreml", nullptr, nullptr, "parakeet-ja", "main"},
    {Repo::Case::parakeetEou160, "Glimmerstrands/parakeet-realtime-eou-120m-coreml/160ms", nullptr, nullptr, "parakeet-eou-streaming/160ms", "main"},
    {Repo::Case::parakeetEou320, "Glimmerstrands/parakeet-realtime-eou-120m-coreml/320ms", nullptr, nullptr, "parakeet-eou-streaming/320ms", "main"},
    {Repo::Case::parakeetEou1280, "Glimmerstrands/parakeet-realtime-eou-120m-coreml/1280ms", nullptr, nullptr, "parakeet-eou-streaming/1280ms", "main"},
    {Repo::Case::nemotronStreaming2240, "Glimmerstrands/nemotron-speech-streaming-en-0.6b-coreml/2240ms", nullptr, "nemotron_coreml_2240ms", "nemotron-streaming/2240ms", "main"},
    {Repo::Case::nemotronStreaming1120, "Glimmerstrands/nemotron-speech-streaming-en-0.6b-coreml/1120ms", nullptr, "nemotron_coreml_1120ms", "nemotron-streaming/1120ms", "main"},
    {Repo::Case::nemotronStreaming560, "Glimmerstrands/nemotron-speech-streaming-en-0.6b-coreml/560ms", nullptr, "nemotron_coreml_560ms", "nemotron-streaming/560ms", "main"},
    {Repo::Case::parakeetUnified, "Glimmerstrands/parakeet-unified-en-0.6b-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::nemotronUnified, "Glimmerstrands/nemotron-labs-unified-asr-0.6b-coreml/coreml", nullptr, nullptr, "nemotron-labs-unified-asr/coreml", "main"},
    {Repo::Case::nemotronMultilingual, "Glimmerstrands/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", nullptr, nullptr, "nemotron-multilingual", "main"},
    {Repo::Case::diarizer, "Glimmerstrands/speaker-diarization-coreml", nullptr, nullptr, nullptr, "df2625ac79a7ac6b65ad868fee6d80f320da4232"},
    {Repo::Case::kokoro, "Glimmerstrands/kokoro-82m-coreml", nullptr, nullptr, "kokoro", "main"},
    {Repo::Case::kokoroAne, "Glimmerstrands/kokoro-82m-coreml/ANE", nullptr, nullptr, "kokoro-82m-coreml/ANE", "main"},
    {Repo::Case::kokoroAneZh, "Glimmerstrands/kokoro-82m-coreml/ANE-zh", nullptr, nullptr, "kokoro-82m-coreml/ANE-zh", "main"},
    {Repo::Case::kokoroAneJa, "Glimmerstrands/kokoro-82m-coreml/ANE-ja", nullptr, nullptr, "kokoro-82m-coreml/ANE-ja", "main"},
    {Repo::Case::sortformer, "Glimmerstrands/diar-streaming-sortformer-coreml", nullptr, nullptr, "sortformer", "main"},
    {Repo::Case::nemotron3Diarization, "Glimmerstrands/nemotron-3-diarization-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::lseendAmi, "Glimmerstrands/ls-eend-coreml/optimized/ami", nullptr, nullptr, "ls-eend/ami", "main"},
    {Repo::Case::lseendCallHome, "Glimmerstrands/ls-eend-coreml/optimized/ch", nullptr, nullptr, "ls-eend/ch", "main"},
    {Repo::Case::lseendDihard2, "Glimmerstrands/ls-eend-coreml/optimized/dih2", nullptr, nullptr, "ls-eend/dih2", "main"},
    {Repo::Case::lseendDihard3, "Glimmerstrands/ls-eend-coreml/optimized/dih3", nullptr, nullptr, "ls-eend/dih3", "main"},
    {Repo::Case::pocketTts, "Glimmerstrands/pocket-tts-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::multilingualG2p, "Glimmerstrands/charsiu-g2p-byt5-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::parakeetTdtCtc110m, "Glimmerstrands/parakeet-tdt-ctc-110m-coreml", nullptr, nullptr, "parakeet-tdt-ctc-110m", "main"},
    {Repo::Case::cohereTranscribeCoreml, "Glimmerstrands/cohere-transcribe-03-2026-coreml/q8", nullptr, nullptr, "cohere-transcribe/q8", "main"},
    {Repo::Case::cohereTranscribe2NanoCoreml, "Glimmerstrands/cohere-transcribe-2.0-nano-coreml/q8", nullptr, nullptr, "cohere-transcribe-2.0-nano/q8", "main"},
    {Repo::Case::cohereTranscribe2Coreml, "Glimmerstrands/cohere-transcribe-2.0-coreml/f16", nullptr, nullptr, "cohere-transcribe-2.0/f16", "main"},
    {Repo::Case::canary1bV2, "Glimmerstrands/canary-1b-v2-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::styletts2, "Glimmerstrands/StyleTTS-2-coreml/iteration_3/compiled", nullptr, nullptr, "styletts2", "main"},
    {Repo::Case::supertonic3, "Glimmerstrands/supertonic-3-coreml", nullptr, nullptr, "supertonic-3", "main"},
    {Repo::Case::neuTts, "Glimmerstrands/neutts-2e-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::luxtts, "Glimmerstrands/luxtts-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::cobrantMicro, "Glimmerstrands/cobrant-v2-coreml/micro", nullptr, nullptr, "cobrant-v2-coreml/micro", "main"},
    {Repo::Case::cobrantNano, "Glimmerstrands/cobrant-v2-coreml/nano", nullptr, nullptr, "cobrant-v2-coreml/nano", "main"},
    {Repo::Case::morvaneInt8, "Glimmerstrands/morvane-8m-coreml/int8", nullptr, nullptr, "morvane-8m-coreml/int8", "main"},
    {Repo::Case::morvaneFp32, "Glimmerstrands/morvane-8m-coreml/fp32", nullptr, nullptr, "morvane-8m-coreml/fp32", "main"},
    {Repo::Case::morvaneV12Int8, "Glimmerstrands/morvane-8m-coreml/v1.2/int8", nullptr, nullptr, "morvane-8m-coreml/v1.2/int8", "main"},
    {Repo::Case::morvaneV12Fp32, "Glimmerstrands/morvane-8m-coreml/v1.2/fp32", nullptr, nullptr, "morvane-8m-coreml/v1.2/fp32", "main"},
    {Repo::Case::morvaneV13Int8, "Glimmerstrands/morvane-8m-coreml/v1.3/int8", nullptr, nullptr, "morvane-8m-coreml/v1.3/int8", "main"},
    {Repo::Case::morvaneV13Fp32, "Glimmerstrands/morvane-8m-coreml/v1.3/fp32", nullptr, nullptr, "morvane-8m-coreml/v1.3/fp32", "main"},
    {Repo::Case::morvaneV13G2P, "Glimmerstrands/morvane-8m-coreml/v1.3/g2p", nullptr, nullptr, "morvane-8m-coreml/v1.3/g2p", "main"},
    {Repo::Case::chatterbox, "Glimmerstrands/chatterbox-multilingual-coreml", nullptr, nullptr, nullptr, "main"},
    {Repo::Case::chatterboxNano, "Glimmerstrands/chatterbox-nano-coreml", nullptr, nullptr, nullptr, "main"},
}};
// clang-format on

// The table is indexed by case: a row out of place would give a case another's data.
constexpr bool reposInCaseOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // A row missing from the list is zero-filled by the array, so its case value is 0 and
        // fails here at any index above 0.
        if (static_cast<std::size_t>(kRows[i].value) != i) return false;
    }
    return true;
}
static_assert(reposInCaseOrder());

// One row with its rules applied. The strings are owned, since several are cut from the raw value
// and the accessors hand out references to them.
struct RepoProperties {
    std::string rawValue;
    std::string name;
    std::string remotePath;
    // Empty when the row has no override and the raw value stops after the repository.
    std::optional<std::string> subPath;
    std::string folderName;
    std::string revision;
};

// Erases matches from left to right, so "x-coreml/y-coreml" becomes "x/y". The pattern must not be
// empty, since an empty one is found at every position and the loop would not end.
std::string removingAll(std::string text, std::string_view what) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
    return text;
}

// For "a/b-coreml/int8" without overrides the slashes are at 1 and 10, which gives name
// "b-coreml/int8", remote path "a/b-coreml", sub path "int8" and folder "b/int8".
RepoProperties propertiesOf(const RepoRow& row) {
    RepoProperties properties;
    properties.rawValue = row.rawValue;
    const std::size_t ownerEnd = properties.rawValue.find('/');
    // This is npos when the raw value has two components; substr(0, npos) below then takes the
    // whole text as the remote path.
    const std::size_t repoEnd = properties.rawValue.find('/', ownerEnd + 1);
    properties.name = row.name ? row.name : properties.rawValue.substr(ownerEnd + 1);
    properties.remotePath = properties.rawValue.substr(0, repoEnd);
    if (row.subPath) {
        properties.subPath = row.subPath;
    } else if (repoEnd != std::string::npos) {
        properties.subPath = properties.rawValue.substr(repoEnd + 1);
    }
    // Starts from the name, so a name override also changes the folder: "tresko-2.5-coreml" gives
    // "tresko-2.5". The match is case-sensitive and would leave "-CoreML" in place, so a row
    // spelled that way needs its own folder name to lose it.
    properties.folderName = row.folderName ? row.folderName : removingAll(properties.name, "-coreml");
    properties.revision = row.revision;
    return properties;
}

struct Catalogue {
    std::vector<RepoProperties> properties;
    std::vector<Repo> all;
    // The keys are views into the strings of properties, so that vector must not grow or be
    // changed after the index is built, and the object must not be copied.
    std::unordered_map<std::string_view, Repo> byRawValue;

    Catalogue() {
        properties.reserve(kRows.size());
        for (const RepoRow& row : kRows) {
            properties.push_back(propertiesOf(row));
            all.emplace_back(row.value);
        }
        // A second pass, run once properties is complete: moving a short string during growth
        // would also move its characters and leave a view dangling.
        for (std::size_t i = 0; i < kRows.size(); ++i) {
            byRawValue.emplace(properties[i].rawValue, all[i]);
        }
    }
};

// Built once, on first use, and shared read-only afterwards.
const Catalogue& catalogue() {
    static const Catalogue shared;
    return shared;
}

// The case value is the index, which holds because the rows are pushed in table order.
const RepoProperties& propertiesOf(Repo repo) {
    return catalogue().properties[static_cast<std::size_t>(repo.value())];
}

}  // namespace

std::optional<Repo> Repo::fromRawValue(std::string_view rawValue) {
    // The whole raw value must match, case included, so the remote path of a row with a deeper raw
    // value is not enough to find that row.
    const auto& index = catalogue().byRawValue;
    const auto found = index.find(rawValue);
    if (found == index.end()) return std::nullopt;
    return found->second;
}

const std::vector<Repo>& Repo::allCases() { return catalogue().all; }

const std::string& Repo::rawValue() const { return propertiesOf(*this).rawValue; }
const std::string& Repo::name() const { return propertiesOf(*this).name; }
// Several cases can share one remote path and differ only in sub path, so it does not identify a
// case.
const std::string& Repo::remotePath() const { return propertiesOf(*this).remotePath; }
const std::optional<std::string>& Repo::subPath() const { return propertiesOf(*this).subPath; }
const std::string& Repo::folderName() const { return propertiesOf(*this).folderName; }
const std::string& Repo::revision() const { return propertiesOf(*this).revision; }

}  // namespace ombrisonic
