/*
 * Converts the output of a CTC model head into one float row per frame, whatever its element type,
 * for rank 3 or rank 4. ctcHeadLayout reduces the two shapes to counts and strides, so
 * ctcRowsFromStorage can walk either of them the same way.
 */
#include "ombrisonic/vocabulary/CtcKeywordSpotter.h"

#include "ombrisonic/asr/ASRError.h"
#include "platform/ml/Float16.h"
#include "platform/ml/MultiArray.h"

#include <vector>

namespace ombrisonic {

namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;

struct CtcHeadLayout {
    std::int64_t frames = 0;
    std::int64_t classes = 0;
    std::int64_t frameStride = 0;
    std::int64_t classStride = 0;
    bool rank4 = false;
};

// Rank 3 is batch, frames, classes; rank 4 is batch, classes, 1, frames. Shape {1, 3, 1, 2} with
// strides {6, 2, 2, 1} gives 2 frames of 3 classes, and class 2 of frame 1 lies at 1 * 1 + 2 * 2 =
// 5. Strides count elements, not bytes.
CtcHeadLayout ctcHeadLayout(const MultiArray& head) {
    const auto& shape = head.shape();
    const auto& strides = head.strides();
    if (shape.size() == 3) return {shape[1], shape[2], strides[1], strides[2], false};
    if (shape.size() == 4) return {shape[3], shape[1], strides[3], strides[1], true};
    throw ASRError::processingFailed("Unexpected CTC output rank: " + platform::ml::shapeText(shape));
}

template <typename Element>
CtcLogProbs ctcRowsFromStorage(const Element* storage, const CtcHeadLayout& layout) {
    CtcLogProbs rows(static_cast<std::size_t>(layout.frames));
    for (std::int64_t t = 0; t < layout.frames; ++t) {
        auto& row = rows[static_cast<std::size_t>(t)];
        row.resize(static_cast<std::size_t>(layout.classes));
        const Element* frame = storage + t * layout.frameStride;
        for (std::int64_t v = 0; v < layout.classes; ++v)
            row[static_cast<std::size_t>(v)] = static_cast<float>(frame[v * layout.classStride]);
    }
    return rows;
}

}  // namespace

CtcLogProbs ctcHeadRows(const MultiArray& head) {
    const auto layout = ctcHeadLayout(head);
    // Leaves before storage is touched when a dimension is zero or negative.
    if (layout.frames < 1 || layout.classes < 1) return {};
    switch (head.dataType()) {
        case DataType::float32:
            return ctcRowsFromStorage(head.data<float>(), layout);
        case DataType::float64:
            return ctcRowsFromStorage(head.data<double>(), layout);
        case DataType::int32:
            return ctcRowsFromStorage(head.data<std::int32_t>(), layout);
        // Strides may step over padding, so the count comes from the byte length at two bytes per
        // element rather than from frames times classes. The offsets then stay the same in the
        // converted copy.
        case DataType::float16: {
            // The whole storage at once, then read like float32.
            std::vector<float> converted(head.storageByteLength() / 2);
            platform::ml::convertFloat16ToFloat(head.data<std::uint16_t>(), converted.data(), converted.size());
            return ctcRowsFromStorage(converted.data(), layout);
        }
        // Leaves the switch for the loop below, which reads element by element through value() and
        // so needs the index order of each rank.
        case DataType::int64:
            break;
    }
    CtcLogProbs rows(static_cast<std::size_t>(layout.frames), std::vector<float>(static_cast<std::size_t>(layout.classes)));
    for (std::int64_t t = 0; t < layout.frames; ++t)
        for (std::int64_t v = 0; v < layout.classes; ++v)
            rows[static_cast<std::size_t>(t)][static_cast<std::size_t>(v)] = static_cast<float>(
                layout.rank4 ? head.value({0, v, 0, t}) : head.value({0, t, v}));
    return rows;
}

}  // namespace ombrisonic
