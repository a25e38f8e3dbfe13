// What a run of the probe comes to, as its exit status says it: pass, fail
// (a limit exceeded) or could not measure (no signal, a device error, bad
// arguments), with one line of reason for stderr.
#pragma once

#include <string>
#include <utility>

namespace quorvel::probe {

enum class ExitStatus : int { pass = 0, fail = 1, couldNotMeasure = 2 };

struct Verdict {
  ExitStatus status = ExitStatus::pass;
  std::string reason;  // empty on pass

  static Verdict failed(std::string why) {
    return {ExitStatus::fail, std::move(why)};
  }
  static Verdict couldNotMeasure(std::string why) {
    return {ExitStatus::couldNotMeasure, std::move(why)};
  }
};

// The graver of two verdicts (could not measure, then fail, then pass);
// between equals the first, so the earliest reason is the one told.
inline Verdict graver(const Verdict &first, const Verdict &second) {
  return int(second.status) > int(first.status) ? second : first;
}

}  // namespace quorvel::probe
