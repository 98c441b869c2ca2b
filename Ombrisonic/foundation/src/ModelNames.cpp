/*
 * Turns a repository and an optional variant text into the set of file names it needs.
 * requiredModelNames asks PublicModelExports first; otherwise it uses the repository's enum value
 * as an index into kRules and calls the function stored there. All rules share one signature, so
 * fixed sets, namespace functions and the small adapters here fit one table. Adapters that match
 * fixed words give their default for other text instead of reporting an error. A compile-time
 * check keeps the table in enum order, which the lookup depends on.
 */
#include "ombrisonic/foundation/ModelNames.h"

#include "ombrisonic/foundation/PublicModelExports.h"

#include <array>

namespace ombrisonic::ModelNames {
namespace {

using Variant = std::optional<std::string_view>;
using Rule = ModelNameSet (*)(Variant);

// The lookup goes by position and never reads repo; that field exists so rulesInCaseOrder can
// prove each row sits at its own index.
struct RequiredRow {
    Repo::Case repo;
    Rule rule;
};

// An empty optional compares unequal to any text, so no variant, like an unknown one, keeps the
// int8 default.
ModelNameSet parakeetV3(Variant variant) {
    auto precision = ParakeetEncoderPrecision::int8;
    if (variant == "int4") precision = ParakeetEncoderPrecision::int4;
    if (variant == "int8-v2") precision = ParakeetEncoderPrecision::int8V2;
    return ASR::requiredModelsV3(precision);
}

// The variant is ignored here: even "int4" gives the int8 set, unlike parakeetV3.
ModelNameSet parakeetV3Family(Variant) { return ASR::requiredModelsV3(ParakeetEncoderPrecision::int8); }

// "recognition" narrows the result to the three files of the language model bundle; otherwise the
// depth decoder's bundle is included too.
ModelNameSet lfm3AudioCoreAI(Variant variant) {
    if (variant == "recognition") return LFM3Audio::coreAIBundleFiles(LFM3Audio::coreAILanguageModel);
    return LFM3Audio::coreAIRequiredModels();
}

// The set is a copy of the function's static one, so erasing the encoder here does not affect
// later callers.
ModelNameSet nemotronStreaming(Variant variant) {
    ModelNameSet set = NemotronStreaming::requiredModels();
    if (variant == "without-encoder") set.erase(NemotronStreaming::encoderInt8File);
    return set;
}

ModelNameSet diarizer(Variant variant) {
    if (variant == "offline") return OfflineDiarizer::requiredModels();
    return Diarizer::requiredModels();
}

// A given variant is itself the file name and is returned unchecked, so it must carry its folder
// and extension, as Sortformer::fileName builds them.
ModelNameSet sortformer(Variant variant) {
    if (variant) return {std::string(*variant)};
    return Sortformer::requiredModels();
}

ModelNameSet nemotron3Diarization(Variant variant) {
    if (variant) return {std::string(*variant)};
    return Nemotron3::requiredAssets();
}

// Unlike sortformer, the extension is added here: "100ms/ls_eend_ami_100ms" becomes
// "100ms/ls_eend_ami_100ms.onnx", the form LSEEND::fileName gives. Without a variant, all four
// LS-EEND repositories get the same full set.
ModelNameSet lseend(Variant variant) {
    if (variant) return {std::string(*variant) + ".onnx"};
    return LSEEND::requiredModels();
}

// The three sets differ in the decoder file alone; the encoder and vocabulary are the same.
ModelNameSet cohereTranscribe(Variant variant) {
    if (variant == "v2") return CohereTranscribe::requiredModelsV2();
    if (variant == "v1") return CohereTranscribe::requiredModelsLegacy();
    return CohereTranscribe::requiredModels();
}

// "base" selects the set that is the default in cohereTranscribe; the default here adds the
// alignment files for word timestamps.
ModelNameSet cohereTranscribe2(Variant variant) {
    if (variant == "base") return CohereTranscribe::requiredModels();
    return CohereTranscribe::requiredModelsWithWordTimestamps();
}

ModelNameSet canary(Variant variant) {
    auto precision = CanaryPrecision::int4;
    if (variant == "int8") precision = CanaryPrecision::int8;
    if (variant == "fp16") precision = CanaryPrecision::fp16;
    return Canary::requiredModels(precision);
}

// A bucket variant gives just the two files that depend on token length, not a full pipeline:
// "t64" gives bert_fp16_t64.onnx and fused_diffusion_sampler_fp16_t64.onnx. "all" is the default
// set plus the files for the three buckets.
ModelNameSet styletts2(Variant variant) {
    if (variant == "all") return StyleTTS2::allModels();
    if (variant == "t64") return StyleTTS2::bucketModels(64);
    if (variant == "t128") return StyleTTS2::bucketModels(128);
    if (variant == "t256") return StyleTTS2::bucketModels(256);
    return StyleTTS2::requiredModels();
}

ModelNameSet chatterboxNano(Variant variant) {
    return ChatterboxNano::requiredModels(variant == "extended" ? ChatterboxNanoOutputCapacity::extended
                                                                : ChatterboxNanoOutputCapacity::standard);
}

// A rule that ignores the variant and gives one static set.
template <const ModelNameSet& (*Set)()>
ModelNameSet fixed(Variant) {
    // Returning by value copies the shared set, so a caller may change its result freely.
    return Set();
}

using C = Repo::Case;

// One row per repository, in catalogue order.
constexpr std::array<RequiredRow, Repo::caseCount> kRules{{
    {C::vornaForms, fixed<VornaForms::requiredModels>},
    {C::vad, fixed<VAD::requiredModels>},
    {C::localVqe, LocalVQE::requiredModels},
    {C::parakeetV3, parakeetV3},
    {C::parakeetRedux, parakeetV3Family},
    {C::parakeetUltra, parakeetV3Family},
    {C::tresko2, parakeetV3Family},
    {C::tresko25, parakeetV3Family},
    {C::dulm3, parakeetV3Family},
    {C::dulm3Clean, parakeetV3Family},
    {C::parakeetV2, fixed<ASR::requiredModels>},
    {C::parakeetCtc110m, fixed<CTC::requiredFiles>},
    {C::parakeetCtc06b, fixed<CTC::requiredFiles>},
    {C::senseVoiceSmall, SenseVoice::requiredModels},
    {C::nemotron35TranscribeLite, fixed<NemotronTranscribeLite::requiredModels>},
    {C::lfm3Audio, LFM3Audio::requiredModels},
    {C::lfm3AudioCoreAI, lfm3AudioCoreAI},
    {C::campPlus, fixed<CampPlus::requiredModels>},
    {C::fsmnVad, fixed<FsmnVad::requiredModels>},
    {C::paraformerLargeZh, fixed<ParaformerZh::requiredModels>},
    {C::parakeetJa, fixed<TDTJa::requiredModels>},
    {C::parakeetEou160, fixed<ParakeetEOU::requiredModels>},
    {C::parakeetEou320, fixed<ParakeetEOU::requiredModels>},
    {C::parakeetEou1280, fixed<ParakeetEOU::requiredModels>},
    {C::nemotronStreaming2240, nemotronStreaming},
    {C::nemotronStreaming1120, nemotronStreaming},
    {C::nemotronStreaming560, nemotronStreaming},
    {C::parakeetUnified, ParakeetUnified::requiredModels},
    {C::nemotronUnified, NemotronUnified::requiredModels},
    {C::nemotronMultilingual,
     [](Variant) -> ModelNameSet {
         return {"preprocessor.onnx", "encoder.onnx", "decoder.onnx", "joint.onnx", "decoder_joint.onnx",
                 "decoder_joint_noencproj.onnx", "joint_noencproj_batched.onnx"};
     }},
    {C::diarizer, diarizer},
    {C::kokoro, fixed<G2P::requiredModels>},
    {C::kokoroAne, fixed<KokoroAne::requiredModels>},
    {C::kokoroAneZh, fixed<KokoroAne::requiredModelsZh>},
    {C::kokoroAneJa, fixed<KokoroAne::requiredModelsJa>},
    {C::sortformer, sortformer},
    {C::nemotron3Diarization, nemotron3Diarization},
    {C::lseendAmi, lseend},
    {C::lseendCallHome, lseend},
    {C::lseendDihard2, lseend},
    {C::lseendDihard3, lseend},
    {C::pocketTts, fixed<PocketTTS::requiredModels>},
    {C::multilingualG2p, fixed<MultilingualG2P::requiredModels>},
    {C::parakeetTdtCtc110m, fixed<ASR::requiredModelsFused>},
    {C::cohereTranscribeCoreml, cohereTranscribe},
    {C::cohereTranscribe2NanoCoreml, cohereTranscribe2},
    {C::cohereTranscribe2Coreml, cohereTranscribe2},
    {C::canary1bV2, canary},
    {C::styletts2, styletts2},
    {C::supertonic3, Supertonic3::requiredFiles},
    {C::neuTts, fixed<NeuTts::requiredModels>},
    {C::luxtts, LuxTts::requiredFiles},
    {C::cobrantMicro, fixed<Cobrant::requiredModels>},
    {C::cobrantNano, fixed<Cobrant::requiredModels>},
    {C::morvaneInt8, fixed<Morvane::requiredModels>},
    {C::morvaneFp32, fixed<Morvane::requiredModels>},
    {C::morvaneV12Int8, fixed<Morvane::requiredModels>},
    {C::morvaneV12Fp32, fixed<Morvane::requiredModels>},
    {C::morvaneV13Int8, fixed<Morvane::requiredModels>},
    {C::morvaneV13Fp32, fixed<Morvane::requiredModels>},
    {C::morvaneV13G2P, fixed<Morvane::g2pRequiredModels>},
    {C::chatterbox, fixed<Chatterbox::requiredModels>},
    {C::chatterboxNano, chatterboxNano},
}};

// Row i must hold the case whose value is i. A row left out at the end is also caught, because the
// array fills it with case value 0, which does not match its index. A wrong rule beside the right
// case is not detected.
constexpr bool rulesInCaseOrder() {
    for (std::size_t i = 0; i < kRules.size(); ++i) {
        if (static_cast<std::size_t>(kRules[i].repo) != i) return false;
    }
    return true;
}
static_assert(rulesInCaseOrder());

}  // namespace

// The variant has no effect when the public export is installed, since that branch returns before
// any rule runs.
ModelNameSet requiredModelNames(Repo repo, std::optional<std::string_view> variant) {
    // Where the registry maps a dictation model to its public export, the export's files are required.
    if (PublicModelExports::isInstalled(repo)) return PublicModelExports::requiredFiles();
    // There is no bounds check: the index is valid because kRules has caseCount rows and the
    // static_assert fixes their order.
    return kRules[static_cast<std::size_t>(repo.value())].rule(variant);
}

}  // namespace ombrisonic::ModelNames
