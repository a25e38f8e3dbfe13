// The queue against a plain FIFO: every write and read, of any size and at
// any position in the ring, must agree with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <vector>

#include "SpscByteQueue.h"

namespace quorvel::bass {
namespace {

struct TrafficCase {
  std::size_t capacity;
  std::size_t writeSize;
  std::size_t readSize;
  std::size_t unit;
};

void PrintTo(const TrafficCase& c, std::ostream* os) {
  *os << "capacity " << c.capacity << ", write " << c.writeSize << ", read "
      << c.readSize << ", unit " << c.unit;
}

class SpscByteQueueTraffic : public ::testing::TestWithParam<TrafficCase> {};

TEST_P(SpscByteQueueTraffic, AgreesWithAPlainFifoAcrossManyWrapArounds) {
  const TrafficCase c = GetParam();
  SpscByteQueue queue(c.capacity);
  std::deque<std::byte> model;
  unsigned char next = 0;
  std::vector<std::byte> in(c.writeSize);
  std::vector<std::byte> out(c.readSize);

  // Enough rounds for the indices to pass every position of the ring.
  for (int round = 0; round < 200; ++round) {
    for (std::byte& b : in) b = std::byte{next++};
    const std::size_t room = c.capacity - model.size();
    const std::size_t expectWritten =
        std::min(c.writeSize, room) / c.unit * c.unit;
    ASSERT_EQ(queue.write(in.data(), in.size(), c.unit), expectWritten)
        << "round " << round;
    model.insert(model.end(), in.begin(), in.begin() + expectWritten);
    // Bytes that did not fit are gone; the counter skips them as well.
    ASSERT_EQ(queue.queuedBytesForProducer(), model.size());

    const std::size_t expectRead =
        std::min(c.readSize, model.size()) / c.unit * c.unit;
    ASSERT_EQ(queue.read(out.data(), out.size(), c.unit), expectRead)
        << "round " << round;
    for (std::size_t i = 0; i < expectRead; ++i) {
      ASSERT_EQ(out[i], model.front()) << "round " << round << " byte " << i;
      model.pop_front();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    OddSizes, SpscByteQueueTraffic,
    ::testing::Values(TrafficCase{16, 3, 3, 1},    // wraps in odd steps
                      TrafficCase{16, 5, 3, 1},    // fills up, then caps
                      TrafficCase{16, 3, 5, 1},    // drains every round
                      TrafficCase{64, 7, 7, 7},    // frames straddle the end
                      TrafficCase{64, 13, 11, 1},  // level keeps changing
                      TrafficCase{32, 32, 32, 1},  // exactly the capacity
                      TrafficCase{32, 40, 17, 4},  // more than fits at once
                      TrafficCase{1024, 999, 1001, 3},
                      // blocks long enough for the copy's backward path
                      TrafficCase{16384, 8200, 8192, 8}));

TEST(SpscByteQueue, TakesOnlyWholeUnits) {
  SpscByteQueue queue(16);
  const std::vector<std::byte> data(16);
  std::vector<std::byte> out(16);

  EXPECT_EQ(queue.write(data.data(), 10, 4), 8u);
  EXPECT_EQ(queue.write(data.data(), 3, 4), 0u);  // less than one unit
  EXPECT_EQ(queue.read(out.data(), 7, 4), 4u);
  EXPECT_EQ(queue.read(out.data(), 3, 4), 0u);
  EXPECT_EQ(queue.queuedBytesForProducer(), 4u);
}

TEST(SpscByteQueue, FullQueueAcceptsNothingUntilRead) {
  SpscByteQueue queue(16);
  const std::vector<std::byte> data(16, std::byte{1});
  std::byte out[4];

  ASSERT_EQ(queue.write(data.data(), 16), 16u);
  EXPECT_EQ(queue.write(data.data(), 1), 0u);
  ASSERT_EQ(queue.read(out, 4), 4u);
  EXPECT_EQ(queue.write(data.data(), 16), 4u);
  EXPECT_EQ(queue.queuedBytesForProducer(), 16u);
}

TEST(SpscByteQueue, EmptyQueueReadsNothing) {
  SpscByteQueue queue(8);
  std::byte out[8];
  EXPECT_EQ(queue.read(out, sizeof out), 0u);
  EXPECT_EQ(queue.queuedBytesForProducer(), 0u);
}

TEST(SpscByteQueue, RefusesACapacityThatIsNotAPowerOfTwo) {
  for (const std::size_t capacity : {0u, 3u, 12u, 1000u}) {
    EXPECT_THROW(SpscByteQueue{capacity}, std::invalid_argument)
        << "capacity " << capacity;
  }
  EXPECT_EQ(SpscByteQueue{1024}.capacity(), 1024u);
}

}  // namespace
}  // namespace quorvel::bass
