// Runs calls that may wait on a server or a device (libjack's, alsa-lib's)
// on a thread of their own, so that the caller waits at most a deadline:
// nothing in those libraries times out by itself, and a frozen server or a
// device that never answers would hold the caller for as long as it lasts.
//
// What counts is waiting: a call whose thread still runs, or waits for a
// processor, at its deadline is on a loaded machine, not stuck, and gets
// more time (up to ten deadlines). A call that misses its deadline waiting
// runs on alone, and until it returns this runner refuses every further
// call at once. What missed calls leave behind is therefore at most one
// thread per runner, however often they are repeated; the thread ends when
// its call does, and one still waiting when the process exits does not
// hold the exit up.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace quorvel::bassasio::drivers {

// How long an open may take by default: devices open in milliseconds (3 to
// 40 measured), and the window opens one while it comes up, which must
// stay quick. A driver whose server adds clients once per cycle gives
// itself longer (Driver::openDeadline).
inline constexpr std::chrono::milliseconds kOpenDeadline{500};
// How long any other call may take, beyond a few of the device's cycles
// (callDeadline): a stop or start waits for a cycle to end.
inline constexpr std::chrono::milliseconds kCallDeadline{2000};
inline constexpr int kCyclesACallMayWait = 4;

// kCallDeadline and kCyclesACallMayWait cycles of `frames` at `rate`.
std::chrono::milliseconds callDeadline(int frames, double rate);

class DeadlineRunner {
 public:
  enum class Outcome {
    returned,  // the call returned in time
    missed,    // it did not; it runs on alone
    busy,      // an earlier call that missed still runs; this one never ran
  };

  DeadlineRunner() = default;
  DeadlineRunner(const DeadlineRunner &) = delete;
  DeadlineRunner &operator=(const DeadlineRunner &) = delete;
  // Leaves a call still running to itself.
  ~DeadlineRunner() = default;

  // Runs `call` and waits for it until `deadline` has passed. If it misses
  // the deadline, `afterwards` runs on the call's thread once it returns
  // (to undo what came too late: close what a late open opened). Whatever
  // both capture lives until they are done.
  Outcome run(std::function<void()> call, std::chrono::milliseconds deadline,
              std::function<void()> afterwards = {});

  // Whether a call that missed its deadline still runs.
  bool busy() const;
  // Waits at most `deadline` for such a call to return; true once none runs.
  bool waitUntilIdle(std::chrono::milliseconds deadline) const;

 private:
  struct Call;
  std::shared_ptr<Call> lateCall() const;

  // Any thread may ask whether the runner is busy while another runs it.
  mutable std::mutex mutex_;
  std::shared_ptr<Call> late_;  // the last call that missed, if any
};

}  // namespace quorvel::bassasio::drivers
