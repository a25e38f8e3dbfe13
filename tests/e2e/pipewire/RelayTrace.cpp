/*
 * Measures how faithfully one recording repeats another. The trace skips leading silence, lets
 * sampled frames vote on the shift between the recordings, then walks the frames once more at that
 * shift and counts the runs that differ. Samples are compared for exact equality, so any change of
 * level or format counts as a disturbance.
 */
#include "RelayTrace.h"

#include <algorithm>
#include <map>
#include <optional>

namespace quorvel::testing {

namespace {

// Frames sampled to find the offset most frames share.
constexpr long kOffsetSamples = 997;

// The offset d, smallest first, for which relayed[i] == reference[i - d].
std::optional<long> offsetOf(const std::vector<float> &relayed,
                             const std::vector<float> &reference, long i,
                             long searchFrames) {
  const long size = long(reference.size());
  // Nearer offsets win, and at equal distance the positive one, where the relayed signal lags, is
  // tried first.
  for (long distance = 0; distance <= searchFrames; ++distance)
    for (const long d : {distance, -distance}) {
      const long source = i - d;
      if (source >= 0 && source < size &&
          reference[std::size_t(source)] == relayed[std::size_t(i)])
        return d;
    }
  return std::nullopt;
}

std::optional<long> commonOffset(const std::vector<float> &relayed,
                                 const std::vector<float> &reference,
                                 long first, long size, long searchFrames) {
  std::map<long, long> votes;
  // With 48000 frames and sound from frame 256, 47744 / 997 gives a step of 47; short recordings
  // fall back to every frame.
  const long step = std::max(1L, (size - first) / kOffsetSamples);
  for (long i = first; i < size; i += step)
    if (const auto d = offsetOf(relayed, reference, i, searchFrames))
      ++votes[*d];
  if (votes.empty()) return std::nullopt;
  // The map is ordered by offset and the first maximum is taken, so a tie goes to the lowest
  // offset.
  return std::max_element(
             votes.begin(), votes.end(),
             [](const auto &a, const auto &b) { return a.second < b.second; })
      ->first;
}

}  // namespace

RelayTrace traceRelay(const std::vector<float> &relayed,
                      const std::vector<float> &reference, long searchFrames) {
  RelayTrace trace;
  const long size = long(std::min(relayed.size(), reference.size()));
  long first = 0;
  while (first < size && relayed[std::size_t(first)] == 0.f) ++first;
  // Silence through the first half counts as no sound, and so does an empty recording; the other
  // fields then keep their initial values.
  if (first >= size / 2) return trace;
  trace.firstSound = first;
  const std::optional<long> offset =
      commonOffset(relayed, reference, first, size, searchFrames);
  // Without a common offset, 0 only picks the frames to visit: the test on offset below marks each
  // of them as disturbed.
  trace.offset = offset.value_or(0);
  long run = 0;
  auto endRun = [&] {
    if (run == 0) return;
    ++trace.disturbances;
    trace.longestDisturbance = std::max(trace.longestDisturbance, run);
    run = 0;
  };
  for (long i = first; i < size; ++i) {
    // At offset 256, relayed frame 1000 is held against reference frame 744.
    const long source = i - trace.offset;
    // Frames whose reference lies outside the recording tell nothing.
    if (source < 0 || source >= size) continue;
    if (offset && relayed[std::size_t(i)] == reference[std::size_t(source)]) {
      endRun();
      continue;
    }
    if (trace.disturbedFrames++ == 0) trace.firstDisturbance = i;
    ++run;
  }
  // Closes a run that lasts to the end of the recording, which no matching frame has ended.
  endRun();
  return trace;
}

}  // namespace quorvel::testing
