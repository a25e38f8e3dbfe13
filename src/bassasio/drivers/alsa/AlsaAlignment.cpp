// The skew of two streams started one after the other, measured while
// silence passes through and evened out before the first cycle (see
// AlsaCycle.h).
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "AlsaCycle.h"
#include "AlsaTransfer.h"
#include "SkewVote.h"
#include "SteadySkew.h"

namespace quorvel::bassasio::alsa {

namespace {

// Snapshots of the skew per measurement, and measurements before a start
// whose skew cannot be told is given up (and restarted).
constexpr int kSnapshots = 24;
constexpr int kMeasurements = 16;
// Snapshots lie about an eighth of this many frames apart, so that they
// fall all over a server or hardware cycle, and a measurement lasts longer
// than a client's usual lag under load, whatever the period.
constexpr long kSnapshotSpan = 256;

}  // namespace

AlsaCycle::Outcome AlsaCycle::alignStreams() noexcept {
  // Started one after the other, the two streams may have begun a server
  // period (or a hardware interrupt) apart: the difference would add to (or
  // take from) the round trip for the whole run. One snapshot may catch the
  // device between serving the two directions, so each measurement takes
  // the skew a clear majority of snapshots shows; and a stream may lag a
  // while under load, so the skew must hold over several measurements.
  std::fill(playbackBytes_.begin(), playbackBytes_.end(), 0);
  SteadySkew steady;
  for (int m = 0; m < kMeasurements; ++m) {
    long skew = 0;
    bool decided = false;
    const Outcome measured = measureSkew(skew, decided);
    if (measured != Outcome::ok) return measured;
    if (!running_.load(std::memory_order_acquire)) return Outcome::ok;
    if (steady.add(decided, skew)) {
      aligning_ = false;
      return evenOut(steady.skew());
    }
  }
  return Outcome::xrun;
}

AlsaCycle::Outcome AlsaCycle::measureSkew(long &skew, bool &decided) noexcept {
  SkewVote vote;
  for (int i = 0; i < kSnapshots && running_.load(std::memory_order_acquire);
       ++i) {
    pauseBetweenSnapshots();
    const Outcome passed = passSilence();
    if (passed != Outcome::ok) return passed;
    long snapshot = 0, error = 0;
    if (snapshotSkew(snapshot, error))
      vote.add(snapshot);
    else if (error < 0)
      return failure(error);
  }
  decided = vote.decided(kSnapshots / 2, skew);
  return Outcome::ok;
}

bool AlsaCycle::snapshotSkew(long &skew, long &error) noexcept {
  const snd_pcm_sframes_t before = snd_pcm_avail_update(capture_);
  const snd_pcm_sframes_t room = snd_pcm_avail_update(playback_);
  const snd_pcm_sframes_t after = snd_pcm_avail_update(capture_);
  for (snd_pcm_sframes_t avail : {before, room, after})
    if (avail < 0) {
      error = long(avail);
      return false;
    }
  if (before != after) return false;
  const long captured = captureRead_ + long(after);
  const long played = playbackWritten_ - (playbackBuffer_ - long(room));
  skew = captured - played;
  return true;
}

void AlsaCycle::pauseBetweenSnapshots() noexcept {
  const long nanoseconds = kSnapshotSpan * 1000000000L / 8 / long(rate_);
  jitter_ = jitter_ * 1103515245u + 12345u;  // 0.5 to 1.5 of the spacing
  const long jittered =
      nanoseconds / 2 + long((jitter_ >> 8) % unsigned(nanoseconds + 1));
  const timespec pause{0, jittered};
  nanosleep(&pause, nullptr);
}

AlsaCycle::Outcome AlsaCycle::passSilence() noexcept {
  const snd_pcm_sframes_t waiting = snd_pcm_avail_update(capture_);
  const snd_pcm_sframes_t room = snd_pcm_avail_update(playback_);
  if (waiting < 0) return failure(waiting);
  if (room < 0) return failure(room);
  long left = std::min<long>(waiting, room);
  if (left == 0) {
    // A stream in XRUN may keep reporting nothing to transfer.
    for (snd_pcm_t *pcm : {capture_, playback_}) {
      const snd_pcm_state_t state = snd_pcm_state(pcm);
      if (state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SUSPENDED)
        return Outcome::xrun;
    }
    if (stalled()) {
      reportLost("device stopped delivering");
      return Outcome::lost;
    }
    return Outcome::ok;
  }
  stallWatch_.delivered(std::chrono::steady_clock::now());
  while (left > 0) {
    const snd_pcm_sframes_t written =
        writeFrames(playback_, playbackMmap_, playbackBytes_.data(),
                    snd_pcm_uframes_t(std::min<long>(left, frames_)));
    if (written == -EAGAIN || written == 0) return Outcome::ok;
    if (written < 0) return failure(written);
    playbackWritten_ += written;
    left -= written;
    for (long due = written; due > 0;) {
      const snd_pcm_sframes_t read =
          readFrames(capture_, captureMmap_, discardBytes_.data(),
                     snd_pcm_uframes_t(std::min<long>(due, frames_)));
      if (read == -EAGAIN || read == 0) {
        const Outcome waited = waitForAny(capture_);
        if (waited != Outcome::ok) return waited;
        if (!running_.load(std::memory_order_acquire)) return Outcome::ok;
        continue;
      }
      if (read < 0) return failure(read);
      captureRead_ += read;
      due -= read;
    }
  }
  return Outcome::ok;
}

AlsaCycle::Outcome AlsaCycle::evenOut(long skew) noexcept {
  // Silence into the playback where it ran ahead, capture frames dropped
  // where the capture did; the first period then starts aligned.
  while (skew < 0 && running_.load(std::memory_order_acquire)) {
    const snd_pcm_sframes_t written =
        writeFrames(playback_, playbackMmap_, playbackBytes_.data(),
                    snd_pcm_uframes_t(std::min<long>(-skew, frames_)));
    if (written == -EAGAIN || written == 0) {
      const Outcome waited = waitForAny(playback_);
      if (waited != Outcome::ok) return waited;
      continue;
    }
    if (written < 0) return failure(written);
    skew += written;
  }
  while (skew > 0 && running_.load(std::memory_order_acquire)) {
    const Outcome waited = waitForAny(capture_);
    if (waited != Outcome::ok) return waited;
    if (!running_.load(std::memory_order_acquire)) return Outcome::ok;
    const snd_pcm_sframes_t read =
        readFrames(capture_, captureMmap_, discardBytes_.data(),
                   snd_pcm_uframes_t(std::min<long>(skew, frames_)));
    if (read == -EAGAIN) continue;
    if (read < 0) return failure(read);
    skew -= read;
  }
  return Outcome::ok;
}

}  // namespace quorvel::bassasio::alsa
