#pragma once
// The pages count words as the store does (talvero/WordCount.h).

#include "talvero/WordCount.h"

namespace talvero::pages {

using talvero::countWords;

}  // namespace talvero::pages
