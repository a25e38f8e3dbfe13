/*
 * Moves audio between one or two ALSA streams and a handler, a period at a time, on a thread of
 * its own. start() sizes the buffers, prefills and starts the streams, then launches loop(), which
 * repeats cycleOnce(): read or wait, convert and call the handler, write. Each step returns an
 * Outcome: xrun makes loop() restart the streams, lost ends the thread. running_ carries the stop
 * request to the thread, and an ok result may merely mean it was cleared, so it is checked again
 * before audio is handled.
 */
#include "AlsaCycle.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "AlsaTransfer.h"
#include "Realtime.h"

namespace quorvel::bassasio::alsa {

namespace {

// Short enough for stop() and the watchdog to be served promptly.
constexpr int kWaitMilliseconds = 50;
// No frames for this long (or 1.5 periods, if longer) is a lost device,
// unless the device has come back from long pauses before (StallWatch).
constexpr auto kStallLimit = std::chrono::milliseconds(500);
constexpr int kRealtimePriority = 70;

// Acts on the calling thread, so loop() must call it; called from start() it would raise the
// caller's thread instead.
void askForRealtime() noexcept {
  // Allowed only with the privilege or an rtprio limit; runs without.
  sched_param param{};
  param.sched_priority = kRealtimePriority;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// EPIPE is an overrun or underrun, ESTRPIPE a stream suspended by the system. Both are recovered
// alike, by drop, prepare and start.
bool isXrun(long error) { return error == -EPIPE || error == -ESTRPIPE; }

}  // namespace

bool AlsaCycle::start(AlsaStream &capture, AlsaStream &playback,
                      const StreamRequest &request, CycleHandler &handler,
                      DriverEvents &events) {
  // A running cycle thread reads the members set below without a lock, so it has to be gone before
  // they change.
  stop();
  capture_ = capture.isOpen() ? capture.pcm() : nullptr;
  playback_ = playback.isOpen() ? playback.pcm() : nullptr;
  if (capture_ == nullptr && playback_ == nullptr) return false;
  frames_ = request.frames;
  handler_ = &handler;
  events_ = &events;
  captureChannels_ = capture_ ? capture.channels() : 0;
  playbackChannels_ = playback_ ? playback.channels() : 0;
  captureMmap_ = capture_ && capture.config().mmap;
  playbackMmap_ = playback_ && playback.config().mmap;
  captureConverter_ = converterFor(capture.config().format);
  playbackConverter_ = converterFor(playback.config().format);

  // Sizes are settled here so that runPeriod() need not allocate: 256 frames of stereo at 2 bytes
  // a sample take 1024 bytes. A closed stream has zero channels, which leaves its buffers empty.
  const auto frames = std::size_t(frames_);
  discardBytes_.assign(
      frames * std::size_t(captureChannels_) * captureConverter_.bytesPerSample,
      0);
  captureBytes_.assign(
      frames * std::size_t(captureChannels_) * captureConverter_.bytesPerSample,
      0);
  playbackBytes_.assign(frames * std::size_t(playbackChannels_) *
                            playbackConverter_.bytesPerSample,
                        0);
  inputSamples_.assign(frames * std::size_t(captureChannels_), 0.0f);
  outputSamples_.assign(frames * std::size_t(playbackChannels_), 0.0f);
  inputs_.assign(std::size_t(captureChannels_), nullptr);
  outputs_.assign(std::size_t(playbackChannels_), nullptr);
  // Float samples lie channel after channel, so with 256 frames channel 1 begins at index 256.
  // Inactive channels stay null: runPeriod() skips their conversion and the handler receives the
  // null. The pointers hold until the next start() resizes the vectors.
  for (std::size_t c = 0; c < inputs_.size() && c < request.activeInputs.size();
       ++c)
    if (request.activeInputs[c]) inputs_[c] = &inputSamples_[c * frames];
  for (std::size_t c = 0;
       c < outputs_.size() && c < request.activeOutputs.size(); ++c)
    if (request.activeOutputs[c]) outputs_[c] = &outputSamples_[c * frames];

  const unsigned rate = capture_ ? capture.rate() : playback.rate();
  rate_ = rate;
  playbackBuffer_ = playback_ ? playback.config().bufferFrames : 0;
  stallWatch_.restart(
      std::max<std::chrono::nanoseconds>(
          kStallLimit, std::chrono::nanoseconds(std::chrono::seconds(1) * 3 /
                                                2 * frames_ / rate)),
      std::chrono::steady_clock::now());

  // A link starts, stops and prepares both at the same instant.
  linked_ = capture_ && playback_ && snd_pcm_link(capture_, playback_) == 0;
  xruns_.store(0, std::memory_order_relaxed);
  captureBacklog_.store(0, std::memory_order_relaxed);
  if (!prefillAndStart()) {
    stop();
    return false;
  }
  // Must be set before the thread exists; otherwise loop() could find it false and end at once.
  running_.store(true);
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (...) {
    // std::thread throws when the system cannot create one. The streams are already running by
    // then, so stop() has to drop and unlink them.
    running_.store(false);
    stop();
    return false;
  }
  return true;
}

void AlsaCycle::stop() {
  running_.store(false);
  // A thread that ended by itself after a lost device is still joinable, and is joined here too.
  // The handler must not call stop(): the thread would be joining itself.
  if (thread_.joinable()) thread_.join();
  for (snd_pcm_t *pcm : {capture_, playback_})
    if (pcm != nullptr) snd_pcm_drop(pcm);
  // Unlinking needs capture_, so it comes before the pointers are cleared.
  if (linked_) snd_pcm_unlink(capture_);
  linked_ = false;
  capture_ = playback_ = nullptr;
}

bool AlsaCycle::prefillAndStart() noexcept {
  for (snd_pcm_t *pcm : {capture_, playback_})
    if (pcm != nullptr && snd_pcm_prepare(pcm) < 0) return false;
  if (playback_ != nullptr) {
    // A full buffer of silence: the first period written then waits behind
    // the rest, which is the output latency the device reports.
    std::fill(playbackBytes_.begin(), playbackBytes_.end(), 0);
    // The room is filled in chunks of at most one period, the size of playbackBytes_: room for 600
    // frames with periods of 256 takes writes of 256, 256 and 88. playbackWritten_ counts what was
    // really accepted.
    snd_pcm_sframes_t room = snd_pcm_avail_update(playback_);
    playbackWritten_ = 0;
    while (room > 0) {
      const snd_pcm_sframes_t written = writeFrames(
          playback_, playbackMmap_, playbackBytes_.data(),
          snd_pcm_uframes_t(std::min<snd_pcm_sframes_t>(room, frames_)));
      if (written <= 0) break;
      room -= written;
      playbackWritten_ += written;
    }
  }
  // Positions restart with the streams. backlogSeen_ goes false so that the first reading after a
  // restart replaces the old backlog, even when it is larger.
  captureRead_ = 0;
  aligning_ = !linked_ && playback_ != nullptr && capture_ != nullptr;
  backlogSeen_ = false;
  stallWatch_.resume(std::chrono::steady_clock::now());
  // Linked streams start together, so starting the playback starts the capture as well.
  if (linked_) return snd_pcm_start(playback_) >= 0;
  // Not linked: as close together as two calls go; alignStreams() evens
  // out what remains before the first cycle.
  for (snd_pcm_t *pcm : {playback_, capture_})
    if (pcm != nullptr && snd_pcm_start(pcm) < 0) return false;
  return true;
}

bool AlsaCycle::restartStreams() noexcept {
  for (snd_pcm_t *pcm : {capture_, playback_})
    if (pcm != nullptr) snd_pcm_drop(pcm);
  return prefillAndStart();
}

void AlsaCycle::loop() noexcept {
  askForRealtime();
  stallWatch_.resume(std::chrono::steady_clock::now());
  while (running_.load(std::memory_order_acquire)) {
    const Outcome outcome = cycleOnce();
    // failure() and waitUntil() report the loss before they return lost, so it is not reported
    // again here.
    if (outcome == Outcome::lost) return;
    if (outcome == Outcome::xrun) {
      xruns_.fetch_add(1, std::memory_order_relaxed);
      {
        // Between periods, but counted as the audio thread's: no wake-up.
        const DriverEvents::CycleScope inCycle(*events_);
        events_->xruns(1);
      }
      if (!restartStreams()) {
        reportLost("device did not restart");
        return;
      }
    }
  }
}

bool AlsaCycle::stalled() const noexcept {
  return stallWatch_.stalled(std::chrono::steady_clock::now());
}

void AlsaCycle::reportLost(const char *reason) noexcept {
  events_->deviceLost(reason);
}

// Takes a negative alsa-lib error. An xrun is returned silently for loop() to count and recover;
// other errors are reported to the events and end the cycling.
AlsaCycle::Outcome AlsaCycle::failure(long error) noexcept {
  if (isXrun(error)) return Outcome::xrun;
  reportLost(error == -ENODEV ? "device unplugged" : "device failed");
  return Outcome::lost;
}

AlsaCycle::Outcome AlsaCycle::waitFor(snd_pcm_t *pcm) noexcept {
  return waitUntil(pcm, frames_);
}

AlsaCycle::Outcome AlsaCycle::waitForAny(snd_pcm_t *pcm) noexcept {
  return waitUntil(pcm, 1);
}

// Waits in slices of kWaitMilliseconds so that a cleared running_ is noticed. A timeout is no
// error: the frame count, the state and the stall limit are checked after each slice. It also
// returns ok when running_ is cleared, without the frames being there, so callers check running_
// before they transfer.
AlsaCycle::Outcome AlsaCycle::waitUntil(snd_pcm_t *pcm,
                                        snd_pcm_sframes_t needed) noexcept {
  while (running_.load(std::memory_order_acquire)) {
    const int ready = snd_pcm_wait(pcm, kWaitMilliseconds);
    if (ready < 0) return failure(ready);
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
    if (avail < 0) return failure(avail);
    if (avail >= needed) return Outcome::ok;
    // A stream in XRUN may keep reporting ready with nothing to transfer.
    const snd_pcm_state_t state = snd_pcm_state(pcm);
    if (state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SUSPENDED)
      return Outcome::xrun;
    if (state == SND_PCM_STATE_DISCONNECTED) {
      reportLost("device unplugged");
      return Outcome::lost;
    }
    if (stalled()) {
      reportLost("device stopped delivering");
      return Outcome::lost;
    }
  }
  return Outcome::ok;
}

AlsaCycle::Outcome AlsaCycle::readPeriod() noexcept {
  const std::size_t frameBytes =
      std::size_t(captureChannels_) * captureConverter_.bytesPerSample;
  // A read may deliver less than asked. After 100 of 256 frames, the next one asks for 156 and
  // stores them 100 frames into the buffer.
  int done = 0;
  while (done < frames_) {
    const Outcome waited = waitFor(capture_);
    if (waited != Outcome::ok) return waited;
    if (!running_.load(std::memory_order_acquire)) return Outcome::ok;
    const snd_pcm_sframes_t read =
        readFrames(capture_, captureMmap_,
                   captureBytes_.data() + std::size_t(done) * frameBytes,
                   snd_pcm_uframes_t(frames_ - done));
    if (read == -EAGAIN) continue;
    if (read < 0) return failure(read);
    done += int(read);
  }
  // A cycle woken late finds a server period more waiting: that is not
  // latency (the relay's delay is set by the positions), so the smallest
  // backlog since the (re)start is the one that stays.
  snd_pcm_sframes_t backlog = 0;
  // For example, readings of 300, 40 and 296 frames leave 40. A failed snd_pcm_delay() leaves the
  // last figure standing.
  if (snd_pcm_delay(capture_, &backlog) == 0) {
    const int held = int(std::max<snd_pcm_sframes_t>(backlog, 0));
    if (!backlogSeen_ || held < captureBacklog_.load(std::memory_order_relaxed))
      captureBacklog_.store(held, std::memory_order_relaxed);
    backlogSeen_ = true;
  }
  return Outcome::ok;
}

AlsaCycle::Outcome AlsaCycle::writePeriod() noexcept {
  const std::size_t frameBytes =
      std::size_t(playbackChannels_) * playbackConverter_.bytesPerSample;
  int done = 0;
  // Writes first and waits only when the buffer takes nothing, since there is often room already.
  while (done < frames_ && running_.load(std::memory_order_acquire)) {
    const snd_pcm_sframes_t written =
        writeFrames(playback_, playbackMmap_,
                    playbackBytes_.data() + std::size_t(done) * frameBytes,
                    snd_pcm_uframes_t(frames_ - done));
    if (written == -EAGAIN || written == 0) {
      const Outcome waited = waitFor(playback_);
      if (waited != Outcome::ok) return waited;
      continue;
    }
    if (written < 0) return failure(written);
    done += int(written);
  }
  return Outcome::ok;
}

// Hardware samples are interleaved: channel c starts c samples into the buffer and repeats every
// channel count, so in 2-byte stereo channel 1 begins at byte 2. Inactive outputs are never
// converted, so their bytes keep the silence of the prefill. outputSamples_ is not cleared between
// cycles: the handler has to fill each active output, or its previous period sounds again.
void AlsaCycle::runPeriod() noexcept QUORVEL_NONBLOCKING {
  const auto frames = std::size_t(frames_);
  for (std::size_t c = 0; c < inputs_.size(); ++c)
    if (inputs_[c] != nullptr)
      captureConverter_.toFloat(
          captureBytes_.data() + c * captureConverter_.bytesPerSample,
          std::size_t(captureChannels_), &inputSamples_[c * frames], frames);
  handler_->processCycle(frames_, inputs_.data(), outputs_.data());
  for (std::size_t c = 0; c < outputs_.size(); ++c)
    if (outputs_[c] != nullptr)
      playbackConverter_.fromFloat(
          &outputSamples_[c * frames],
          playbackBytes_.data() + c * playbackConverter_.bytesPerSample,
          std::size_t(playbackChannels_), frames);
}

// The capture sets the pace when there is one; playing only, room for a period in the playback
// does. Waiting and transfers stay outside the CycleScope, which covers just the conversion and
// the handler.
AlsaCycle::Outcome AlsaCycle::cycleOnce() noexcept {
  if (aligning_) {
    const Outcome aligned = alignStreams();
    if (aligned != Outcome::ok) return aligned;
    if (!running_.load(std::memory_order_acquire)) return Outcome::ok;
  }
  if (capture_ != nullptr) {
    const Outcome read = readPeriod();
    if (read != Outcome::ok) return read;
  } else {
    const Outcome waited = waitFor(playback_);
    if (waited != Outcome::ok) return waited;
  }
  // The wait may have ended because of stop(), leaving no complete period to hand over.
  if (!running_.load(std::memory_order_acquire)) return Outcome::ok;
  {
    const DriverEvents::CycleScope inCycle(*events_);
    runPeriod();
  }
  if (playback_ != nullptr) {
    const Outcome written = writePeriod();
    if (written != Outcome::ok) return written;
  }
  // Reached only after the whole cycle succeeded, so a period that was read but not written does
  // not count as delivered.
  stallWatch_.delivered(std::chrono::steady_clock::now());
  return Outcome::ok;
}

}  // namespace quorvel::bassasio::alsa
