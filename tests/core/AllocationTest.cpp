// Stepping works on the fixed arrays of the state and allocates nothing.
#include "TestProgram.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace md2d {
namespace {

TEST(Allocation, SteppingAndCyclingAllocateNothing) {
    test::Program p;
    p.Initialize({.Density = "2", .TimeInterval = "0.05"});
    StepCycle(p.s, p.search, p.window);  // warm up
    const long before = allocations.load();
    for (int k = 0; k < 5; ++k)
        AdvanceStep(p.s, p.search);
    for (int k = 0; k < 30; ++k)  // includes an energy-chart refill
        StepCycle(p.s, p.search, p.window);
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GE(p.window.EnergyRefills(), 1);
}

}  // namespace
}  // namespace md2d
