#include "core/large_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace core {
namespace {

// A block is aligned to a huge page and usable to its last byte, however odd its size.
TEST(LargeAllocator, BlocksAreAlignedAndWholeToTheirEnd) {
  for (size_t bytes : {size_t(1) << 20, (size_t(3) << 20) + 7}) {
    auto* block = static_cast<uint8_t*>(MapLargeBlock(bytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t(2) << 20), 0u);
    std::memset(block, 0xAB, bytes);
    EXPECT_EQ(block[bytes - 1], 0xAB);
    UnmapLargeBlock(block, bytes);
  }
}

// A vector that grows from heap blocks into mapped ones keeps its contents.
TEST(LargeAllocator, GrowingVectorsKeepTheirContents) {
  std::vector<uint32_t, TLargeAllocator<uint32_t>> values;
  for (uint32_t i = 0; i < 3'000'000; ++i) values.push_back(i * 7);
  for (uint32_t i = 0; i < values.size(); i += 99'991) ASSERT_EQ(values[i], i * 7);
  values.resize(10);
  values.shrink_to_fit();
  EXPECT_EQ(values.back(), 63u);
}

}  // namespace
}  // namespace core
