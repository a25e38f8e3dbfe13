// One producer and one consumer thread, a long counted sequence cut into
// chunks that split the counters: any reordering, loss or torn copy shows as
// a counter out of sequence or a checksum that differs. Run under the thread
// sanitizer this also proves that the indices publish the bytes they cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "SpscByteQueue.h"

namespace quorvel::bass {
namespace {

constexpr std::uint64_t kValues = 200'000;
constexpr std::size_t kBytes = kValues * sizeof(std::uint64_t);

std::uint64_t valueAt(std::uint64_t index) {
  return index * 0x9E3779B97F4A7C15ull;
}

TEST(SpscByteQueueThreads, CarriesACountedSequenceIntact) {
  SpscByteQueue queue(256);

  std::uint64_t producerChecksum = 0;
  std::thread producer([&] {
    std::vector<std::uint8_t> bytes(kBytes);
    for (std::uint64_t index = 0; index < kValues; ++index) {
      const std::uint64_t value = valueAt(index);
      std::memcpy(bytes.data() + index * sizeof value, &value, sizeof value);
      producerChecksum += value ^ index;
    }
    std::size_t sent = 0;
    std::size_t chunk = 1;
    while (sent < kBytes) {
      sent += queue.write(bytes.data() + sent, std::min(chunk, kBytes - sent));
      chunk = chunk % 97 + 3;
    }
  });

  std::vector<std::uint8_t> received(kBytes);
  std::size_t got = 0;
  std::size_t chunk = 5;
  while (got < kBytes) {
    got += queue.read(received.data() + got, std::min(chunk, kBytes - got));
    chunk = chunk % 89 + 2;
  }
  producer.join();

  std::uint64_t consumerChecksum = 0;
  std::uint64_t outOfSequence = 0;
  for (std::uint64_t index = 0; index < kValues; ++index) {
    std::uint64_t value;
    std::memcpy(&value, received.data() + index * sizeof value, sizeof value);
    if (value != valueAt(index)) ++outOfSequence;
    consumerChecksum += value ^ index;
  }
  EXPECT_EQ(outOfSequence, 0u);
  EXPECT_EQ(consumerChecksum, producerChecksum);
  std::uint8_t extra;
  EXPECT_EQ(queue.read(&extra, 1), 0u);
}

}  // namespace
}  // namespace quorvel::bass
