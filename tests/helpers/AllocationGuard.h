#pragma once

#include <cstddef>

namespace testing_support
{

/** Counts heap allocations (operator new and malloc family) made on the calling thread while
    it is alive. The test binary replaces the global allocation functions to make this work. */
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    std::size_t count() const;

private:
    std::size_t startCount;
    bool wasActive;
};

} // namespace testing_support
