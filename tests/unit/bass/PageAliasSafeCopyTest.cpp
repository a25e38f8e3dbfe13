// The copy against the bytes it was given, for every length class and for
// target placements inside and outside the slow window, both copy orders.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "PageAliasSafeCopy.h"

namespace quorvel::bass {
namespace {

constexpr std::size_t kPage = 4096;

// Aligned operator new rather than aligned_alloc, which Windows' C runtime
// lacks.
struct FreeBlock {
  void operator()(std::byte* block) const {
    ::operator delete[](block, std::align_val_t{kPage});
  }
};

std::unique_ptr<std::byte[], FreeBlock> pageBlock(std::size_t bytes) {
  return std::unique_ptr<std::byte[], FreeBlock>(
      static_cast<std::byte*>(::operator new[](
          (bytes + kPage - 1) / kPage * kPage, std::align_val_t{kPage})));
}

TEST(PageAliasSafeCopy, CopiesEveryByteAndNothingMoreAtAnyPlacement) {
  const std::size_t lengths[] = {0, 1, 63, 64, 2047, 2048, 2049, 8192, 9000};
  const std::size_t targetOffsets[] = {0, 1, 8, 16, 31, 63, 64, 2048, 4095};
  constexpr std::size_t kMaxLength = 9000;
  const auto source = pageBlock(kMaxLength);
  const auto target = pageBlock(kMaxLength + kPage + 1);
  for (std::size_t i = 0; i < kMaxLength; ++i) source[i] = std::byte(i * 7 + 3);
  for (const std::size_t length : lengths) {
    for (const std::size_t offset : targetOffsets) {
      std::byte* const out = target.get() + offset;
      std::memset(target.get(), 0xee, kMaxLength + kPage + 1);
      pageAliasSafeCopy(out, source.get(), length);
      for (std::size_t i = 0; i < length; ++i)
        ASSERT_EQ(out[i], source[i])
            << "length " << length << ", offset " << offset << ", byte " << i;
      for (std::byte* p = target.get(); p < out; ++p)
        ASSERT_EQ(*p, std::byte{0xee}) << "before the copy, offset " << offset;
      ASSERT_EQ(out[length], std::byte{0xee})
          << "past the copy, length " << length << ", offset " << offset;
    }
  }
}

TEST(PageAliasSafeCopy, TakesTheBackwardCopyOnlyJustPastTheSourceModuloAPage) {
  const auto source = pageBlock(3 * kPage);
  const std::byte* const in = source.get();
  // 16 bytes past the source, also a whole page further on.
  EXPECT_TRUE(copyWouldAlias(source.get() + 16, in, 8192));
  EXPECT_TRUE(copyWouldAlias(source.get() + kPage + 1, in, 2048));
  EXPECT_FALSE(copyWouldAlias(source.get() + 16, in, 2047));     // short
  EXPECT_FALSE(copyWouldAlias(source.get() + kPage, in, 8192));  // in step
  EXPECT_FALSE(copyWouldAlias(source.get() + 64, in, 8192));
  EXPECT_FALSE(copyWouldAlias(in + 16, source.get() + 32, 8192));  // behind
}

}  // namespace
}  // namespace quorvel::bass
