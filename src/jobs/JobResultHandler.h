#pragma once

#include <functional>

/// Result callback of the texture comparison job: the share of equal pixels (0..1, NaN for two
/// empty images) and whether the two images could be compared at all. Runs on the main thread.
using JobResultHandler = std::function<void(float progress, bool result)>;
