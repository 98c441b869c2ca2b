#pragma once
// One fixed-length function of the encoder: the window it accepts and the
// model that runs it. A plain value; copies share the loaded model.
#include "platform/ml/Model.h"
#include <memory>

namespace ombrisonic {

struct EncoderLadderFunction {
    double seconds = 0;  // window length the function accepts
    int melFrames = 0;   // mel frames of its "mel" input (last dimension)
    std::shared_ptr<platform::ml::Model> model;
};

}  // namespace ombrisonic
