/*
 * Fills tanhSteps once, during static initialisation, with std::tanh(j / 32) for j = 0 to 640.
 */
#include "dsp/StereoPair.h"

#include <cmath>

namespace Quorvane
{

const std::array<double, 641> tanhSteps = [] {
    std::array<double, 641> steps {};
    for (size_t j = 0; j < steps.size(); ++j)
        steps[j] = std::tanh((double) j / 32.0);
    return steps;
}();

} // namespace Quorvane
