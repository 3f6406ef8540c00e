/*
 * Maps large buffers on their own, rounded up to whole 2 MiB pages and aligned to one, and unmaps
 * them with the same rounding, so UnmapLargeBlock needs the byte count MapLargeBlock got.
 * IsLargeBlock picks those buffers, AdviseHugePages marks buffers from elsewhere, and
 * FitHeapToLimits tunes malloc.
 */
#include "core/large_allocator.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>

namespace core {

namespace {

constexpr size_t HugePage = size_t(2) << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

size_t RoundUp(size_t bytes) {
  return (bytes + HugePage - 1) / HugePage * HugePage;
}

}  // namespace

bool IsLargeBlock(size_t bytes, size_t least) {
  return !Sanitized && bytes >= least;
}

void* MapLargeBlock(size_t bytes) {
  const size_t size = RoundUp(bytes);
  // Map one huge page more than needed and cut the ends back to alignment.
  void* mapped =
      mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  // For a mapping that starts at 3 MiB, the block is aligned to 4 MiB, so the 1 MiB head is
  // unmapped, and so is the 1 MiB left past the block's end.
  const uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t tail = aligned + size;
  const uintptr_t end = start + size + HugePage;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, size, MADV_HUGEPAGE);  // advice only: without huge pages it changes nothing
  return block;
}

void AdviseHugePages(void* buffer, size_t bytes) {
  if (bytes < HugePage) return;
  const auto start = reinterpret_cast<uintptr_t>(buffer);
  const uintptr_t first = (start + HugePage - 1) / HugePage * HugePage;
  // Only huge pages lying wholly inside the buffer are advised: the start rounds up and the end
  // rounds down.
  const uintptr_t end = (start + bytes) / HugePage * HugePage;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void UnmapLargeBlock(void* block, size_t bytes) {
  munmap(block, RoundUp(bytes));
}

void FitHeapToLimits() {
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      // When either soft limit is finite, malloc keeps a single arena; when neither is, it keeps
      // its defaults.
      mallopt(M_ARENA_MAX, 1);
      return;
    }
  }
}

}  // namespace core
