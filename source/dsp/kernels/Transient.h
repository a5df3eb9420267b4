#pragma once

#include "dsp/KernelRuntime.h"

namespace Quorvane::Transient
{

/** TRANSIENT: an envelope follower detects sudden rises; each opens a gate that closes along
    a squared ramp. X sets the gate length (20..250 ms), Y the rise threshold (-6..-34 dB). */
struct State : KernelState
{
    static constexpr bool usesTempo = false;

    double envelope = 0.0;     // stored flushed
    double lastEnvelope = 0.0; // previous sample's follower value, unflushed
    double detection = 0.0;
    double edge = 0.0;
    double gateState = 0.0;    // 0 closed, 2 open
    double gateCounter = 0.0;  // samples since the gate opened

    // X and Y are not smoothed: their pow-based mappings are recomputed only when they change.
    double lengthOf = 0.0, length = 0.0, perLength = 0.0;
    double thresholdOf = 0.0, threshold = 0.0;

    void reset();
    void process(const double* const* in, double* const* out, int n);
};

/** Gate length in samples for control X. */
double gateLength(double x, double sampleRate) noexcept;
/** Rise threshold (linear) for control Y. */
double riseThreshold(double y) noexcept;

} // namespace Quorvane::Transient
