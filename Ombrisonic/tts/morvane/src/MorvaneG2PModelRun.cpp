/*
 * Runs the word model: records become id sequences, sequences are padded into batches, and the
 * model's best class ids are collapsed back into strings. Answers keep the order of the records,
 * one for each, because every batch is encoded, run and decoded row by row. The model yields three
 * output ids per input id, and both the shape check and the decoding loop depend on that ratio.
 * Unknown symbols degrade to the unknown id, while an unusable model output raises
 * predictionFailed.
 */
#include "ombrisonic/tts/morvane/MorvaneG2P.h"

#include "MorvaneScalars.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ombrisonic {

namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;

std::string morvaneG2PShapeText(const std::vector<std::int64_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

std::int32_t morvaneSpecialId(const MorvaneG2PData& data, const std::string& symbol, std::int32_t fallback) {
    const auto it = data.specials.find(symbol);
    return it == data.specials.end() ? fallback : it->second;
}

// A context has an id of its own only when it is exactly one scalar found in inputs; empty, longer
// and unlisted contexts all become unk.
std::int32_t morvaneContextId(const MorvaneG2PData& data, const std::string& context, std::int32_t unk) {
    const auto scalars = morvane_detail::scalarsOf(context);
    if (scalars.size() != 1) return unk;
    const auto it = data.inputs.find(scalars.front());
    return it == data.inputs.end() ? unk : it->second;
}

}  // namespace

MorvaneG2P::MorvaneG2P(std::shared_ptr<const MorvaneG2PData> data, std::shared_ptr<platform::ml::Model> model)
    : data_(std::move(data)), model_(std::move(model)) {}

// Lays a record out as language tag, left context, s1 mark, word, s2 mark, right context. The
// length is therefore the word's scalars plus 5, so "cat" gives 8 ids.
std::vector<std::int32_t> MorvaneG2P::encodeRecord(const Record& record) const {
    const auto& data = *data_;
    const std::int32_t unk = morvaneSpecialId(data, "<unk>", 0);
    auto word = morvane_detail::scalarsOf(morvane_detail::lowercased(record.word));
    // The cut follows lowercasing because lowercasing can change the number of scalars, and the
    // limit has to hold for what is actually encoded.
    if (word.size() > maxWordScalars) word.resize(maxWordScalars);
    std::vector<std::int32_t> ids;
    ids.reserve(word.size() + 5);
    ids.push_back(morvaneSpecialId(data, "<" + MorvaneLanguages::rawValue(record.language) + ">", unk));
    ids.push_back(morvaneContextId(data, record.left, unk));
    ids.push_back(morvaneSpecialId(data, "<s1>", unk));
    for (const char32_t c : word) {
        const auto it = data.inputs.find(c);
        ids.push_back(it == data.inputs.end() ? unk : it->second);
    }
    ids.push_back(morvaneSpecialId(data, "<s2>", unk));
    ids.push_back(morvaneContextId(data, record.right, unk));
    return ids;
}

std::vector<std::string> MorvaneG2P::predictWords(const std::vector<Record>& records) const {
    std::vector<std::string> answers;
    answers.reserve(records.size());
    // The last batch may be shorter than batchSize; an empty record list never enters the loop and
    // gives an empty answer.
    for (std::size_t begin = 0; begin < records.size(); begin += batchSize) {
        const std::size_t end = std::min(records.size(), begin + batchSize);
        std::vector<std::vector<std::int32_t>> batch;
        batch.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) batch.push_back(encodeRecord(records[i]));
        auto strings = runModel(batch);
        for (auto& s : strings) answers.push_back(std::move(s));
    }
    return answers;
}

// Drops id 0 and immediate repeats, then joins the output symbols of what is left. The ids 0 5 5 0
// 5 7 give symbols 5, 5 and 7: the second 5 in a row is a repeat, but the 0 after it lets the next
// 5 count again.
std::string MorvaneG2P::collapseBest(std::span<const std::int32_t> ids) const {
    const auto& outputs = data_->outputs;
    std::string text;
    std::int32_t previous = 0;
    for (const std::int32_t id : ids) {
        if (id != previous && id != 0 && id > 0 && static_cast<std::size_t>(id) < outputs.size()) {
            text += outputs[static_cast<std::size_t>(id)];
        }
        // Updated for skipped ids too, since a 0 or an out-of-range id must separate two equal
        // neighbours.
        previous = id;
    }
    return text;
}

std::vector<std::string> MorvaneG2P::runModel(const std::vector<std::vector<std::int32_t>>& batch) const {
    if (batch.empty()) return {};
    std::size_t length = 0;
    for (const auto& sequence : batch) length = std::max(length, sequence.size());
    const auto rows = static_cast<std::int64_t>(batch.size());
    const auto width = static_cast<std::int64_t>(length);

    platform::ml::DictionaryFeatureProvider outputs;
    try {
        auto chars = std::make_shared<MultiArray>(std::vector<std::int64_t>{rows, width}, DataType::int32);
        auto pad = std::make_shared<MultiArray>(std::vector<std::int64_t>{rows, width}, DataType::int32);
        auto* charData = chars->data<std::int32_t>();
        auto* padData = pad->data<std::int32_t>();
        for (std::size_t b = 0; b < batch.size(); ++b) {
            const auto& sequence = batch[b];
            std::copy(sequence.begin(), sequence.end(), charData + b * length);
            // The pad array gets 1 from the end of each sequence up to the batch width, marking
            // positions that hold no input.
            std::fill(padData + b * length + sequence.size(), padData + (b + 1) * length, 1);
        }
        outputs = model_->prediction(platform::ml::DictionaryFeatureProvider({{"chars", chars}, {"pad", pad}}));
    } catch (const MorvaneError&) {
        // Errors that already have the module's own type pass through unchanged; any other
        // standard exception is wrapped so callers see one error type.
        throw;
    } catch (const std::exception& e) {
        throw MorvaneError::predictionFailed(std::string("G2P: ") + e.what());
    }

    const auto best = outputs.multiArrayValue("best");
    if (!best) throw MorvaneError::predictionFailed("G2P output 'best' missing");
    const auto type = best->dataType();
    if (type != DataType::float32 && type != DataType::int32) {
        throw MorvaneError::predictionFailed("G2P output 'best' has data type " +
                                             std::to_string(static_cast<std::int64_t>(type)));
    }
    // Reads stay inside the array: a row per sequence holding 3L ids.
    const auto& shape = best->shape();
    if (shape.size() < 2 || shape[0] < rows || shape[1] < 3 * width) {
        throw MorvaneError::predictionFailed("G2P output 'best' has shape " + morvaneG2PShapeText(shape) +
                                             ", expected at least [" + std::to_string(rows) + ", " +
                                             std::to_string(3 * width) + "]");
    }
    const std::int64_t s0 = best->strides()[0];
    const std::int64_t s1 = best->strides()[1];
    std::vector<std::string> answers;
    answers.reserve(batch.size());
    std::vector<std::int32_t> ids;
    for (std::size_t b = 0; b < batch.size(); ++b) {
        // The count follows the sequence's own length, not the batch width, so output for padding
        // is never decoded. With sequences of 8 and 6 ids the array needs 24 columns, yet the
        // second row is read for 18.
        const auto count = static_cast<std::int64_t>(3 * batch[b].size());
        ids.assign(static_cast<std::size_t>(count), 0);
        for (std::int64_t i = 0; i < count; ++i) {
            // Strides are used instead of the shape because rows in the output may be spaced wider
            // than their visible columns.
            const std::int64_t offset = static_cast<std::int64_t>(b) * s0 + i * s1;
            if (type == DataType::int32) {
                ids[static_cast<std::size_t>(i)] = best->data<std::int32_t>()[offset];
                continue;
            }
            const float value = best->data<float>()[offset];
            // Converting a NaN, an infinity or a value outside the int32 range is undefined
            // behaviour in C++, so such values must be turned away before the cast.
            if (!std::isfinite(value) || value <= -2147483649.0f || value >= 2147483648.0f) {
                throw MorvaneError::predictionFailed("G2P output 'best' holds class id " + std::to_string(value) +
                                                     ", not an int32");
            }
            ids[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::trunc(value));
        }
        answers.push_back(collapseBest(ids));
    }
    return answers;
}

}  // namespace ombrisonic
