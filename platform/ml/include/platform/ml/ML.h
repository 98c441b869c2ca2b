#pragma once
// Everything of platform/ml in one include.

#include "platform/ml/ComputeUnits.h"
#include "platform/ml/DataType.h"
#include "platform/ml/Environment.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Float16.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelAsset.h"
#include "platform/ml/ModelConfiguration.h"
#include "platform/ml/ModelDescription.h"
#include "platform/ml/ModelError.h"
#include "platform/ml/ModelState.h"
#include "platform/ml/MultiArray.h"
#include "platform/ml/PredictionOptions.h"
#include "platform/ml/PreparedPrediction.h"
