// Counts every allocation made through operator new while a benchmark runs, so that a
// benchmark can show that the search allocates nothing; the matching deletes hand the
// memory back to free, which is where it came from. Included by one file per program.
#pragma once
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench_support {
inline std::atomic<long> allocations{0};
}  // namespace bench_support

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++bench_support::allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
