#include "dsp/KernelRuntime.h"

#include <cstdio>
#include <new>
#include <sys/mman.h>

namespace Quorvane
{

const KernelParamInfo tempoParamInfo { "tempo", "", 120.0, false, 0.0, 1.0, true, 20.0, 999.0, 0, 0.0 };

const char* const gen_kernel_innames[4] = { "L", "R", "X", "Y" };
const char* const gen_kernel_outnames[2] = { "L", "R" };

namespace
{
    constexpr int64_t maxDelaySamples = 33554432; // 2^25 doubles, 256 MB

    // Anonymous mappings are zero pages until written: a line costs RAM only where it is used.
    double* allocateZeroed(size_t bytes) noexcept
    {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<double*>(p);
    }

    void freeZeroed(double* p, size_t bytes) noexcept
    {
        if (p != nullptr)
            munmap(p, bytes);
    }
} // namespace

Delay::~Delay()
{
    release();
}

void Delay::release() noexcept
{
    if (data != nullptr)
        freeZeroed(data->samples, allocatedBytes);
    data.reset();
    memory = nullptr;
    allocatedBytes = 0;
}

void Delay::reset(const char* /*name*/, long maxDelayRequested)
{
    if (data != nullptr)
    {
        // Dropping the pages zeroes them and leaves them non-resident until written again,
        // where a memset would make every page of a long line resident.
        if (memory != nullptr && dirty && madvise(memory, allocatedBytes, MADV_DONTNEED) != 0)
            std::memset(memory, 0, (size_t) size * sizeof(double));
        dirty = false;
        reader = writer = 0;
        wrapMask = size - 1;
        return;
    }

    data.reset(new (std::nothrow) DelayData());
    if (data == nullptr)
    {
        std::fprintf(stderr, "%s\n", "failed to acquire data");
        return;
    }

    maxDelay = maxDelayRequested;
    int64_t wanted = 2;
    while (wanted < maxDelay)
        wanted <<= 1;

    if (wanted > maxDelaySamples)
    {
        std::fprintf(stdout, "%s\n", "warning: constraining [data] to < 256MB");
        wanted = maxDelaySamples;
    }
    size = wanted;

    int64_t obtained = size;
    double* samples = allocateZeroed((size_t) obtained * sizeof(double));
    if (samples == nullptr)
    {
        std::fprintf(stderr, "%s\n", "allocating [data]: out of memory");
        obtained = size >= 513 ? 512 : 4;
        samples = allocateZeroed((size_t) obtained * sizeof(double));
    }

    data->frames = (int) obtained;
    data->samples = samples;
    allocatedBytes = samples != nullptr ? (size_t) obtained * sizeof(double) : 0;

    if (obtained != size || samples == nullptr)
    {
        std::fprintf(stderr, "%s\n", "delay memory size error");
        freeZeroed(samples, allocatedBytes);
        data->samples = nullptr;
        allocatedBytes = 0;
        memory = nullptr;
        return;
    }

    memory = samples;
    reader = writer = (int64_t) data->startIndex;
    wrapMask = size - 1;
    dirty = false;
}

CosineTable::CosineTable()
{
    samples.reset(new (std::nothrow) double[numEntries]);
    if (samples == nullptr)
    {
        std::fprintf(stderr, "%s\n", "out of memory");
        return;
    }
    for (int i = 0; i < numEntries; ++i)
        samples[(size_t) i] = std::cos(2.0 * 3.141592653589793 * (double) i / (double) numEntries);
}

} // namespace Quorvane
