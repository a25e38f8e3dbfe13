// The thread that runs an ALSA device's cycles. It waits for a period of
// capture (or, playing only, for room in the playback buffer), converts
// it to float, calls the handler, converts the outputs back and writes
// them. The waiting and the reads and writes are alsa-lib system calls by
// nature; the conversion and the handler call between them (runPeriod)
// allocate, lock and call nothing.
//
// Two streams that cannot be linked start one after the other, so they may
// run a step apart; before the first cycle the skew is measured over a few
// periods (silence passing through meanwhile) and evened out. A start whose
// skew cannot be told for sure is restarted and reported like an xrun:
// nothing is relayed at a delay other than the one reported.
//
// Faults: an xrun is recovered by stopping and restarting both streams
// together, so they stay aligned, and reported; a device that delivers
// nothing for longer than StallWatch allows (unplugged, or a jack plug-in
// whose server died, which freezes without an error) is reported lost and
// cycling ends.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "AlsaStream.h"
#include "Driver.h"
#include "Realtime.h"
#include "SampleConverters.h"
#include "StallWatch.h"

namespace quorvel::bassasio::alsa {

class AlsaCycle {
 public:
  AlsaCycle() = default;
  AlsaCycle(const AlsaCycle &) = delete;
  AlsaCycle &operator=(const AlsaCycle &) = delete;
  ~AlsaCycle() { stop(); }

  // Streams are configured already; either may be closed (one direction).
  // Prepares, prefills and starts them, then the thread; false (nothing
  // runs) if the device would not start.
  bool start(AlsaStream &capture, AlsaStream &playback,
             const StreamRequest &request, CycleHandler &handler,
             DriverEvents &events);
  // Returns once no cycle runs and none will; the streams are stopped.
  void stop();

  bool linked() const { return linked_; }
  unsigned xruns() const { return xruns_.load(std::memory_order_relaxed); }
  // Frames the capture held beyond the period just read (snd_pcm_delay),
  // as last seen; part of the input latency.
  int captureBacklog() const {
    return captureBacklog_.load(std::memory_order_relaxed);
  }

 private:
  enum class Outcome { ok, xrun, lost };

  void loop() noexcept;
  Outcome cycleOnce() noexcept;
  // Until a period can be transferred (waitFor) or any frame (waitForAny).
  Outcome waitFor(snd_pcm_t *pcm) noexcept;
  Outcome waitForAny(snd_pcm_t *pcm) noexcept;
  Outcome waitUntil(snd_pcm_t *pcm, snd_pcm_sframes_t needed) noexcept;
  Outcome readPeriod() noexcept;
  Outcome writePeriod() noexcept;
  void runPeriod() noexcept QUORVEL_NONBLOCKING;
  bool restartStreams() noexcept;
  bool prefillAndStart() noexcept;
  // Measures the skew and evens it out: ok, or xrun if it could not be
  // told (the caller restarts).
  Outcome alignStreams() noexcept;
  Outcome measureSkew(long &skew, bool &decided) noexcept;
  // Capture position minus playback position, from one snapshot; false if
  // the capture moved while it was taken.
  bool snapshotSkew(long &skew, long &error) noexcept;
  // As many frames out of the capture as silence into the playback: the
  // buffers neither run over nor dry, and the delay stays as it is.
  Outcome passSilence() noexcept;
  Outcome evenOut(long skew) noexcept;
  void pauseBetweenSnapshots() noexcept;
  bool stalled() const noexcept;
  void reportLost(const char *reason) noexcept;
  // An xrun, or a lost device reported.
  Outcome failure(long error) noexcept;

  snd_pcm_t *capture_ = nullptr;
  snd_pcm_t *playback_ = nullptr;
  bool captureMmap_ = false, playbackMmap_ = false;
  bool linked_ = false;
  int frames_ = 0;
  unsigned rate_ = 48000;
  int captureChannels_ = 0, playbackChannels_ = 0;
  SampleConverter captureConverter_{}, playbackConverter_{};
  CycleHandler *handler_ = nullptr;
  DriverEvents *events_ = nullptr;

  // Interleaved hardware-format periods, and float channels.
  std::vector<unsigned char> captureBytes_, playbackBytes_, discardBytes_;
  std::vector<float> inputSamples_, outputSamples_;
  std::vector<const float *> inputs_;
  std::vector<float *> outputs_;

  StallWatch stallWatch_;
  bool aligning_ = false;  // before the first period after a (re)start
  // Frames taken from the capture and given to the playback since the
  // (re)start, the prefill included; and the playback's buffer.
  long captureRead_ = 0, playbackWritten_ = 0;
  long playbackBuffer_ = 0;
  unsigned jitter_ = 1;  // spreads the snapshots over the server's cycle
  std::atomic<bool> running_{false};
  std::atomic<unsigned> xruns_{0};
  std::atomic<int> captureBacklog_{0};
  std::thread thread_;
};

}  // namespace quorvel::bassasio::alsa
