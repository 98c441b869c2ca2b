/*
 * Builds diarization result records and converts chunk embeddings and pipeline timings to and from
 * JSON text. Timings are computed into totals once, at construction, and the percentage and
 * bottleneck reports work from those stored numbers. Reading JSON takes the totals as written
 * instead of adding them up again. The stage list and the key list are shared by the methods that
 * need them, so their order matters.
 */
#include "ombrisonic/diarization/DiarizerTypes.h"

#include "StoredNumbers.h"
#include "ombrisonic/foundation/TextFormatting.h"

#include <array>
#include <utility>

namespace ombrisonic {

TimedSpeakerSegment::TimedSpeakerSegment(std::string speaker, std::vector<float> embeddingValues, float start,
                                         float end, float quality)
    : id(newUUIDText()),
      speakerId(std::move(speaker)),
      embedding(std::move(embeddingValues)),
      startTimeSeconds(start),
      endTimeSeconds(end),
      qualityScore(quality) {}

// The ordered JSON type keeps keys in the order they're assigned, so the output order is fixed by
// the lines below. The text is compact, on one line.
std::string ChunkEmbedding::toJSON() const {
    nlohmann::ordered_json object;
    object["speakerId"] = speakerId;
    object["chunkIndex"] = chunkIndex;
    object["speakerIndex"] = speakerIndex;
    object["startTimeSeconds"] = startTimeSeconds;
    object["endTimeSeconds"] = endTimeSeconds;
    object["embedding256"] = storedFloats(embedding256);
    object["rho128"] = rho128;
    return object.dump();
}

// Malformed text or a missing key throws; extra keys are ignored. The values initialize the struct
// by position, so their order has to match the order in which its members are declared.
ChunkEmbedding ChunkEmbedding::fromJSON(const std::string& text) {
    const auto object = nlohmann::json::parse(text);
    return ChunkEmbedding{object.at("speakerId").get<std::string>(),
                          readInteger(object.at("chunkIndex")),
                          readInteger(object.at("speakerIndex")),
                          readDouble(object.at("startTimeSeconds")),
                          readDouble(object.at("endTimeSeconds")),
                          readFloats(object.at("embedding256")),
                          readDoubles(object.at("rho128"))};
}

// The inference total leaves out compilation, loading and post-processing. With stages of 1, 2, 3,
// 4, 5 and 6 s, inference is 3 + 4 + 5 = 12 s and processing is 21 s.
PipelineTimings::PipelineTimings(double compilation, double loading, double segmentation, double embedding,
                                 double clustering, double postProcessing)
    : modelCompilationSeconds(compilation),
      audioLoadingSeconds(loading),
      segmentationSeconds(segmentation),
      embeddingExtractionSeconds(embedding),
      speakerClusteringSeconds(clustering),
      postProcessingSeconds(postProcessing),
      totalInferenceSeconds((segmentation + embedding) + clustering),
      totalProcessingSeconds(compilation + loading + segmentation + embedding + clustering + postProcessing) {}

namespace {
// Pairs each stage with its display name, without the two totals. The order decides ties in
// bottleneckStage.
std::array<std::pair<const char*, double>, 6> timingStages(const PipelineTimings& t) {
    return {{{"Model Compilation", t.modelCompilationSeconds},
             {"Audio Loading", t.audioLoadingSeconds},
             {"Segmentation", t.segmentationSeconds},
             {"Embedding Extraction", t.embeddingExtractionSeconds},
             {"Speaker Clustering", t.speakerClusteringSeconds},
             {"Post Processing", t.postProcessingSeconds}}};
}

// toJSON and fromJSON match these keys to their own arrays by index, so a change of order here has
// to be made in both.
constexpr std::array<const char*, 8> timingKeys{
    "modelCompilationSeconds",  "audioLoadingSeconds",      "segmentationSeconds",   "embeddingExtractionSeconds",
    "speakerClusteringSeconds", "postProcessingSeconds",    "totalInferenceSeconds", "totalProcessingSeconds"};
}  // namespace

std::map<std::string, double> PipelineTimings::stagePercentages() const {
    std::map<std::string, double> percentages;
    // Written as a negation so that NaN is caught along with zero and negative totals; the result
    // is then an empty map instead of meaningless percentages.
    if (!(totalProcessingSeconds > 0.0)) return percentages;
    for (const auto& [name, seconds] : timingStages(*this)) {
        // A stage of 3 s out of 12 s gives 25. The map sorts by name, so iterating over it doesn't
        // follow the pipeline's order.
        percentages[name] = seconds / totalProcessingSeconds * 100.0;
    }
    return percentages;
}

std::string PipelineTimings::bottleneckStage() const {
    const auto stages = timingStages(*this);
    auto best = stages.front();
    for (const auto& stage : stages) {
        // The strict comparison lets the earlier stage win a tie; if every stage is 0, the answer
        // is "Model Compilation".
        if (stage.second > best.second) best = stage;
    }
    return best.first;
}

std::string PipelineTimings::toJSON() const {
    const std::array<double, 8> values{modelCompilationSeconds,    audioLoadingSeconds,   segmentationSeconds,
                                       embeddingExtractionSeconds, speakerClusteringSeconds, postProcessingSeconds,
                                       totalInferenceSeconds,      totalProcessingSeconds};
    nlohmann::ordered_json object;
    for (std::size_t i = 0; i < values.size(); ++i) object[timingKeys[i]] = values[i];
    return object.dump();
}

PipelineTimings PipelineTimings::fromJSON(const std::string& text) {
    const auto object = nlohmann::json::parse(text);
    PipelineTimings t;
    // Pointers to the members of t, in the order of timingKeys, let one loop fill the whole
    // struct.
    std::array<double*, 8> fields{&t.modelCompilationSeconds,    &t.audioLoadingSeconds,
                                  &t.segmentationSeconds,        &t.embeddingExtractionSeconds,
                                  &t.speakerClusteringSeconds,   &t.postProcessingSeconds,
                                  &t.totalInferenceSeconds,      &t.totalProcessingSeconds};
    // A missing key throws, so a partly filled struct is never returned.
    for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = readDouble(object.at(timingKeys[i]));
    return t;
}

}  // namespace ombrisonic
