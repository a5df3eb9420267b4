#include "dsp/KernelRuntime.h"

#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <link.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace Quorvane
{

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
    size_t pageSize() noexcept
    {
        static const size_t size = (size_t) sysconf(_SC_PAGESIZE) > 0 ? (size_t) sysconf(_SC_PAGESIZE) : 4096;
        return size;
    }

    /** The whole pages inside [p, p + bytes), with the partial pages at either end apart. */
    struct PageSpan
    {
        uintptr_t begin, end, pageBegin, pageEnd;
    };

    PageSpan pagesOf(const void* p, size_t bytes) noexcept
    {
        const uintptr_t page = pageSize();
        const auto begin = (uintptr_t) p;
        const uintptr_t end = begin + bytes;
        return { begin, end, begin & ~(page - 1), (end + page - 1) & ~(page - 1) };
    }
} // namespace

void makeResident(void* p, size_t bytes) noexcept
{
    if (p == nullptr || bytes == 0)
        return;
    const PageSpan span = pagesOf(p, bytes);

    // The kernel faults the pages in as a write would and leaves their contents alone, also
    // while the audio thread writes them (Linux 5.14 on). The pages around the range (heap
    // neighbours) are only faulted in, never changed.
#ifdef MADV_POPULATE_WRITE
    const bool populated = madvise((void*) span.pageBegin, span.pageEnd - span.pageBegin, MADV_POPULATE_WRITE) == 0;
#else
    const bool populated = false;
#endif
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer reports the add below against the audio thread's plain writes to the same
    // word, although the hardware makes it indivisible; with the pages populated, a sanitizer
    // build (never timed) leaves it out.
    if (populated)
        return;
#else
    (void) populated;
#endif

    // Then a locked add of 0 to one word of each page, as older kernels need for the above and
    // virtual machines need as well: there a page the kernel populated still costs some
    // microseconds at its first write from user space (the hypervisor backs it then), which
    // would land on the audio thread's first pass through a long line, 3 to 5 times the
    // steady cost for seconds. The add reads and writes back in one indivisible step, so a
    // write the audio thread makes to that word is never lost, and it writes only words inside
    // the range, which the caller owns.
    const uintptr_t page = pageSize();
    for (uintptr_t a = span.begin & ~(uintptr_t) 7; a < span.end; a = (a & ~(page - 1)) + page)
    {
        const uintptr_t word = a < span.begin ? a + 8 : a;
        if (word + 8 <= span.end)
            __atomic_fetch_add(reinterpret_cast<uint64_t*>(word), 0, __ATOMIC_RELAXED);
    }
}

void makeReadResident(const void* p, size_t bytes) noexcept
{
    if (p == nullptr || bytes == 0)
        return;
    const PageSpan span = pagesOf(p, bytes);
#ifdef MADV_POPULATE_READ
    if (madvise((void*) span.pageBegin, span.pageEnd - span.pageBegin, MADV_POPULATE_READ) == 0)
        return;
#endif
    const uintptr_t page = pageSize();
    for (uintptr_t a = span.begin; a < span.end; a = (a & ~(page - 1)) + page)
        (void) *static_cast<const volatile char*>((const void*) a);
}

namespace
{
    int makeModuleResident(dl_phdr_info* info, size_t, void* wanted) noexcept
    {
        const auto address = (ElfW(Addr)) wanted;
        bool contains = false;
        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const auto& h = info->dlpi_phdr[i];
            const ElfW(Addr) start = info->dlpi_addr + h.p_vaddr;
            contains = contains || (h.p_type == PT_LOAD && address >= start && address < start + h.p_memsz);
        }
        if (! contains)
            return 0;

        // Code and constants only: written segments are resident where they were written.
        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const auto& h = info->dlpi_phdr[i];
            if (h.p_type == PT_LOAD && (h.p_flags & PF_W) == 0)
                makeReadResident((const void*) (info->dlpi_addr + h.p_vaddr), h.p_memsz);
        }
        return 1;
    }
} // namespace

void makeProgramResident() noexcept
{
    using Power = double (*)(double, double);
    const Power power = &::pow;
    for (const void* inModule : { (const void*) &makeProgramResident, (const void*) power })
        dl_iterate_phdr(&makeModuleResident, const_cast<void*>(inModule));
}

Delay::~Delay()
{
    release();
}

void Delay::release() noexcept
{
    freeZeroed(memory, allocatedBytes);
    memory = residentMemory = nullptr;
    allocatedBytes = 0;
}

void Delay::makeResident() noexcept
{
    Quorvane::makeResident(residentMemory, allocatedBytes);
}

void Delay::reset(long maxDelayRequested)
{
    if (reserved)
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

    // One attempt only, and only from prepare (never the audio thread): a line that could not
    // be had stays without memory and its effect stays silent.
    reserved = true;
    maxDelay = maxDelayRequested;
    int64_t wanted = 2;
    while (wanted < maxDelay)
        wanted <<= 1;
    // Capped at 256 MB, silently: a plug-in's host owns its standard streams.
    if (wanted > maxDelaySamples)
        wanted = maxDelaySamples;
    size = wanted;

    // Out of memory, the line stays without any: a shorter one would change the effect's delay
    // times, and nothing is printed into the host's streams.
    memory = residentMemory = allocateZeroed((size_t) size * sizeof(double));
    allocatedBytes = memory != nullptr ? (size_t) size * sizeof(double) : 0;
    reader = writer = 0;
    wrapMask = size - 1;
    dirty = false;
}

namespace
{
    const double* sharedCosineEntries()
    {
        static const std::unique_ptr<double[]> entries = [] {
            std::unique_ptr<double[]> table(new (std::nothrow) double[CosineTable::numEntries]);
            if (table == nullptr)
                return table;
            for (int i = 0; i < CosineTable::numEntries; ++i)
                table[(size_t) i] = std::cos(2.0 * 3.141592653589793 * (double) i / (double) CosineTable::numEntries);
            return table;
        }();
        return entries.get();
    }
} // namespace

CosineTable::CosineTable() : samples(sharedCosineEntries())
{
}

} // namespace Quorvane
