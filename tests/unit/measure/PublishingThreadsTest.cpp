// Results read from another thread while the audio thread writes them: every
// read is whole (never half of one write and half of another) and events
// appear complete and in order. The thread-sanitizer build proves there is
// no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "AppendOnlyLog.h"
#include "DropoutEvent.h"
#include "Seqlock.h"

namespace measure_test {
namespace {

using namespace quorvel::measure;

struct Pair {
  std::uint64_t a = 0;
  double b = 0;
  std::uint64_t c = 0;
};

TEST(Seqlock, ReaderNeverSeesATornValue) {
  Seqlock<Pair> published;
  std::atomic<bool> done{false};
  constexpr std::uint64_t kWrites = 200000;
  std::thread writer([&] {
    for (std::uint64_t i = 1; i <= kWrites; ++i)
      published.store({i, double(i) * 0.5, ~i});
    done.store(true);
  });
  std::uint64_t reads = 0, last = 0;
  bool ordered = true, whole = true;
  while (!done.load() || reads == 0) {
    const Pair p = published.load();
    whole = whole && p.b == double(p.a) * 0.5 && (p.a == 0 || p.c == ~p.a);
    ordered = ordered && p.a >= last;
    last = p.a;
    ++reads;
  }
  writer.join();
  EXPECT_TRUE(whole);
  EXPECT_TRUE(ordered);
  EXPECT_EQ(published.load().a, kWrites);
}

TEST(AppendOnlyLog, ReaderSeesCompleteEventsInOrderAndOverflowCounted) {
  AppendOnlyLog<DropoutEvent> log;
  log.prepare(5000);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (std::uint64_t i = 0; i < 6000; ++i)
      log.append({DropoutKind::pop, i, std::int64_t(i) * 3, double(i)});
    done.store(true);
  });
  bool whole = true;
  while (!done.load()) {
    const std::size_t count = log.size();
    for (std::size_t i = 0; i < count; ++i)
      whole =
          whole && log[i].frame == i && log[i].frames == 3 * std::int64_t(i);
  }
  writer.join();
  EXPECT_TRUE(whole);
  EXPECT_EQ(log.size(), 5000u);
  EXPECT_EQ(log.overflowed(), 1000u);
}

}  // namespace
}  // namespace measure_test
