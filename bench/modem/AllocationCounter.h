#pragma once

#include <cstddef>

namespace varkona::bench {

// Number of global operator new calls so far in this program. Benchmarks report the difference
// across their timed loop to show that a path does not allocate.
std::size_t AllocationCount();

}  // namespace varkona::bench
