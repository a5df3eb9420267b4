#pragma once

// Forced into every file of quorvane_baseline_tests (see tests/CMakeLists.txt): the hot loops
// lose their per-CPU clones and are built for the base instruction set alone, the code the
// loader picks on a CPU without AVX2 and FMA, so that this machine runs it too.

#include QUORVANE_HOT_LOOP_HEADER

#ifndef QUORVANE_HOT_LOOP
 #error "the hot-loop header no longer defines QUORVANE_HOT_LOOP: update tests/dsp/BaselineCloneOnly.h"
#endif
#undef QUORVANE_HOT_LOOP
#define QUORVANE_HOT_LOOP
#define QUORVANE_BASELINE_CLONE_ONLY 1
