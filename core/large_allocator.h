// TLargeAllocator: an allocator for the few large buffers a document lives in
// (a workbook's stream, its string pool, the grid's text chunks and rows).
// A buffer of 1 MiB or more gets a mapping of its own, aligned to 2 MiB and
// marked for transparent huge pages, so that filling it costs one page fault
// per 2 MiB instead of one per 4 KiB; on a virtual machine those faults, not
// the copying, were most of the time of opening a large file. Where the
// kernel gives no huge pages the advice is ignored and the buffer works as
// any other. Smaller buffers, and every buffer in sanitizer builds (which
// check heap blocks only), come from the ordinary heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace core {

// The smallest buffer mapped on its own: one of the document's own, and one
// that lives only while a file loads or saves (rounding that up to huge
// pages costs memory only for that while, and each 4 KiB page of a fresh
// heap block would cost a fault of its own).
inline constexpr size_t LargeBlockBytes = size_t(1) << 20;
inline constexpr size_t ScratchBlockBytes = size_t(64) << 10;

// A mapping of at least `bytes` (a multiple of 2 MiB), aligned to 2 MiB;
// throws std::bad_alloc when the system has none.
void* MapLargeBlock(size_t bytes);
void UnmapLargeBlock(void* block, size_t bytes);
// Whether a buffer of `bytes` is mapped on its own, `least` bytes being the
// smallest that is.
bool IsLargeBlock(size_t bytes, size_t least = LargeBlockBytes);
// Marks the whole huge pages inside a buffer not yet written for transparent
// huge pages, for a large buffer that another allocator made.
void AdviseHugePages(void* buffer, size_t bytes);

// Under a limit on the process's address space or data (ulimit -v, -d),
// has every thread allocate from the one heap the main thread grows as it
// needs: a second thread's own heap reserves 64 MB of addresses at once, and
// where that is refused the C library maps each of that thread's blocks on
// its own, a system call per allocation (the reading order's key thread ran
// many times slower). Called once at start, before any thread.
void FitHeapToLimits();

template <class T, size_t Least = LargeBlockBytes>
struct TLargeAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TLargeAllocator<U, Least>;
  };
  TLargeAllocator() = default;
  template <class U>
  TLargeAllocator(const TLargeAllocator<U, Least>&) {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (IsLargeBlock(n * sizeof(T), Least)) return static_cast<T*>(MapLargeBlock(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if (IsLargeBlock(n * sizeof(T), Least))
      UnmapLargeBlock(p, n * sizeof(T));
    else
      std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const TLargeAllocator<U, Least>&) const {
    return true;
  }
};

// For a buffer that lives only while a file loads or saves.
template <class T>
using TScratchAllocator = TLargeAllocator<T, ScratchBlockBytes>;

// The same, for a buffer each part of which is written right after the
// buffer grows to hold it (a stream read into memory piece by piece): growing
// leaves the new bytes as they are instead of zeroing them first.
template <class T, size_t Least = LargeBlockBytes>
struct TLargeBufferAllocator : TLargeAllocator<T, Least> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TLargeBufferAllocator<U, Least>;
  };
  TLargeBufferAllocator() = default;
  template <class U>
  TLargeBufferAllocator(const TLargeBufferAllocator<U, Least>&) {}

  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... TArgs>
  void construct(U* p, TArgs&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<TArgs>(args)...);
  }
};

// A buffer of bytes gathered for writing while a file saves, left unzeroed.
using TScratchBuffer = std::vector<uint8_t, TLargeBufferAllocator<uint8_t, ScratchBlockBytes>>;

}  // namespace core
