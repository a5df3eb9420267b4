#pragma once

// Functions that hold a per-sample loop are built twice on x86-64: for the base instruction
// set and for x86-64-v3 (AVX2, FMA). The loader picks the clone the machine runs, so older
// CPUs keep working while newer ones get fused multiply-adds, which shorten the feedback
// chains of the recursive kernels. The clones differ only in rounding (FMA), far below 1e-9
// of full scale; the kernel tests hold both to their plain formulas.
// Sanitizer builds take the base clone only: the loader runs the clones' resolvers before the
// sanitizer's runtime is up, and an instrumented resolver crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && defined(__ELF__) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
 #define QUORVANE_HOT_LOOP __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
 #define QUORVANE_HOT_LOOP
#endif

/** In the header of a kernel that is an instance of a shared block's template (FilterCore,
    PeakingSection, Waveshaper): declares the instance's process(), built per CPU in the kernel's
    .cpp by QUORVANE_KERNEL_INSTANCE_PROCESS, and its one explicit instantiation there. */
#define QUORVANE_KERNEL_INSTANCE(...)                                                      \
    template <>                                                                            \
    void __VA_ARGS__::process(const double* const*, double* const*, int) noexcept;         \
    extern template struct __VA_ARGS__

/** In that kernel's .cpp: its process() is the block's run(), cloned per CPU. */
#define QUORVANE_KERNEL_INSTANCE_PROCESS(...)                                                          \
    template <>                                                                                        \
    QUORVANE_HOT_LOOP void __VA_ARGS__::process(const double* const* in, double* const* out, int n) noexcept \
    {                                                                                                  \
        run(in, out, n);                                                                               \
    }                                                                                                  \
    template struct __VA_ARGS__
