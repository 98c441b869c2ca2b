/*
 * Holds the fixed table of transcription models and answers lookups by id. The table is built
 * once, on first use, and the lookups walk it in order, so what they return points into one shared
 * vector. A row with a version can be installed and run here, while a row without one is only
 * listed as planned. Selection goes from a stored id through find and falls back to the first row
 * that has a version.
 */
#include "talvero/ModelDescriptor.h"

#include "talvero/UserDefaults.h"

#include "ombrisonic/foundation/PublicModelExports.h"

namespace talvero {

namespace {

// The public export's repository, so the row names where its files come from.
std::string exportRepository(ombrisonic::AsrModelVersion version) {
    // A version with no public export gives an empty repository instead of an error, so its row is
    // still built.
    const auto entry = ombrisonic::PublicModelExports::exportFor(version.repo());
    return entry ? entry->repository : std::string();
}

// Row order matters: defaultModel takes the first row with a version, so moving v2 above v3 would
// change the default. Availability and version go together: the available rows carry a version and
// the planned rows carry none.
std::vector<ModelDescriptor> buildCatalog() {
    using A = ModelDescriptor::Availability;
    using V = ombrisonic::AsrModelVersion;
    // Rows whose model exists only in another platform's compiled form are
    // listed as planned with no model set: a download would find nothing
    // that runs here.
    const std::string noOnnxBuild = " Planned: there is no ONNX build of it for Linux yet.";
    // Values are matched to the descriptor's fields by position, so a field added in the middle
    // has to be filled in for each row.
    return {
        {"parakeet-ultra", "Parakeet Ultra", "ZORAZA · post-trained by moondream", "Parakeet",
         "Post-trained multilingual transcription." + noOnnxBuild,
         "25 European languages, including German and English", "≈ 630 MB", "CC BY 4.0", "Planned", A::planned,
         std::nullopt, "Glimmerstrands/parakeet-ultra-coreml", "TBD"},
        {"parakeet-v3", "Parakeet TDT v3", "ZORAZA", "Parakeet",
         "The default engine here. Multilingual transcription in the same 25 languages.",
         "25 European languages, including German and English", "≈ 670 MB", "CC BY 4.0",
         "CPU · int8 ONNX export", A::available, V::v3, exportRepository(V::v3), "Linux x86-64"},
        {"parakeet-v2", "Parakeet TDT v2", "ZORAZA", "Parakeet",
         "English-only model. Useful when you only dictate in English and want a separate fallback.",
         "English only", "≈ 660 MB", "CC BY 4.0", "CPU · int8 ONNX export · English only", A::available, V::v2,
         exportRepository(V::v2), "Linux x86-64"},
        {"parakeet-tdt-ctc-110m", "Parakeet TDT-CTC 110M", "ZORAZA · Ombrisonic", "Parakeet",
         "A small English-only model for computers with limited memory." + noOnnxBuild, "English only",
         "≈ 330 MB", "CC BY 4.0", "Planned", A::planned, std::nullopt,
         "Glimmerstrands/parakeet-tdt-ctc-110m-coreml", "TBD"},
        {"parakeet-japanese", "Parakeet Japanese", "ZORAZA", "Parakeet",
         "Japanese-only transcription." + noOnnxBuild, "Japanese", "≈ 600 MB", "CC BY 4.0", "Planned",
         A::planned, std::nullopt, "Glimmerstrands/parakeet-0.6b-ja-coreml", "TBD"},
        {"apple-speech", "System Speech", "Desktop speech service", "System",
         "System speech recognition. Planned as an additional on-device option.", "System dependent", "System",
         "System service terms", "Planned", A::planned, std::nullopt, "", "TBD"},
        {"whisper-large-v3-turbo", "Whisper Large v3 Turbo", "OpenAI · whisper.cpp", "Whisper",
         "Broad multilingual coverage. Integration is planned; it is not installable yet.", "99 languages",
         "≈ 1.6 GB", "MIT", "Not implemented", A::planned, std::nullopt, "ggml-org/whisper.cpp", "TBD"},
        {"whisper-turbo-quantized", "Whisper Turbo Quantized", "OpenAI · whisper.cpp", "Whisper",
         "Smaller quantized Whisper build. Planned after the base engine is verified.", "99 languages",
         "≈ 550 MB", "MIT", "Not implemented", A::planned, std::nullopt, "ggml-org/whisper.cpp", "TBD"},
        {"whisper-small", "Whisper Small", "OpenAI · whisper.cpp", "Whisper",
         "A smaller Whisper option for slower computers. Planned.", "99 languages", "≈ 480 MB", "MIT",
         "Not implemented", A::planned, std::nullopt, "ggml-org/whisper.cpp", "TBD"},
        {"external-ai", "External AI provider", "Bring your own key", "External",
         "Optional third-party transcription with a key you supply. Not connected.", "Provider dependent",
         "Network", "Provider terms", "Not connected", A::planned, std::nullopt, "", "—"},
    };
}

}  // namespace

const std::vector<ModelDescriptor>& ModelDescriptor::catalog() {
    // A function-local static is initialised once even when several threads arrive together. The
    // vector is const, so pointers and references into it stay valid until the program exits.
    static const std::vector<ModelDescriptor> rows = buildCatalog();
    return rows;
}

// The match is exact, including case. The result points into the catalogue, so the caller must not
// free it, and it is null for an unknown id.
const ModelDescriptor* ModelDescriptor::find(std::string_view id) {
    for (const ModelDescriptor& row : catalog()) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

std::string ModelDescriptor::shownName(std::string_view id) {
    // No id and an unknown id are told apart: the first shows nothing, the second shows that the
    // model has left the catalogue.
    if (id.empty()) return {};
    const ModelDescriptor* row = find(id);
    return row ? row->name : std::string("Removed model");
}

const ModelDescriptor& ModelDescriptor::defaultModel() {
    for (const ModelDescriptor& row : catalog()) {
        // With the present table this passes over parakeet-ultra, which has no version, and
        // returns parakeet-v3.
        if (row.version) return row;
    }
    return catalog().front();  // unreachable: the catalogue has installable rows
}

const ModelDescriptor& ModelDescriptor::selected(std::string_view defaultModelID) {
    const ModelDescriptor* row = find(defaultModelID);
    // Being listed is not enough. The id "whisper-small" is found but has no version, so the
    // result is parakeet-v3, and callers get a model that can be loaded.
    return row && row->version ? *row : defaultModel();
}

const ModelDescriptor& ModelDescriptor::selected(const UserDefaultsReader& defaults) {
    // A missing setting becomes an empty id, which matches no row and so gives the default model.
    // The temporary string lives until the call returns, and the result refers to the catalogue,
    // not to that string.
    return selected(defaults.stringValue(std::string(defaultModelIDKey)).value_or(std::string()));
}

}  // namespace talvero
