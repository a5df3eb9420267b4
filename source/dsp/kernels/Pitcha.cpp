#include "dsp/kernels/Pitcha.h"

namespace Quorvane::Pitcha
{

void State::reset() {}

void State::process(const double* const* in, double* const* out, int n)
{
    for (int i = 0; i < n; ++i)
    {
        out[0][i] = in[0][i];
        out[1][i] = in[1][i];
    }
}

} // namespace Quorvane::Pitcha
