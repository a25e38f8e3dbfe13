/*
 * Each cycle reads the loopback lines, fills the inputs, calls the handler and only then appends
 * the first two outputs to the lines, so a loopback input carries what earlier cycles played.
 * prepare() lays all blocks out in one allocation and must run before the first runCycle(), which
 * allocates nothing. The handler sees the pointers in inputs_, which a cycle aims at a channel's
 * own block, a scratch block, a tone table or a line's ring. Skipped cycles still move the lines
 * and the stream position on.
 */
#include "VirtualCycle.h"

#include <cstddef>

namespace quorvel::bassasio::virtual_device {

namespace {
// Xorshift never leaves an all-zero state, so a seed must not be zero. The two loopback seeds
// differ so that their noise floors are separate sequences.
constexpr std::uint64_t kNoiseSeed = 0x5155'4F52'5645'4C21ULL;
constexpr std::uint64_t kLoopbackNoiseSeed1 = 0x4C4F'4F50'0000'0001ULL;
constexpr std::uint64_t kLoopbackNoiseSeed2 = 0x4C4F'4F50'0000'0002ULL;
}  // namespace

// The loopback noises are made at 0 dBFS RMS, so the gain passed to addTo() is itself the linear
// RMS: 0.001 gives -60 dBFS.
VirtualCycle::VirtualCycle()
    : quietTone_(kTonePeriodFrames, kQuietToneDbfs),
      loudTone_(kTonePeriodFrames, kLoudToneDbfs),
      noise_(kNoiseDbfs, kNoiseSeed),
      loopbackNoise1_(0.0, kLoopbackNoiseSeed1),
      loopbackNoise2_(0.0, kLoopbackNoiseSeed2) {}

void VirtualCycle::prepare(const StreamRequest &request, double sampleRate,
                           CycleHandler &handler,
                           const LoopbackControls &controls,
                           DriverEvents &events) {
  frames_ = request.frames;
  streamPosition_ = 0;
  cycleIndex_ = 0;
  handler_ = &handler;
  controls_ = &controls;
  events_ = &events;
  noise_.restart();
  loopbackNoise1_.restart();
  loopbackNoise2_.restart();
  const int roundTrip = roundTripFrames(frames_);
  // Room for the largest setting is made here, so that a delay change in a running stream never
  // resizes a ring. At 256 frames this is 768 + 2000 + 1 = 2769.
  const int longest = roundTrip + kMaximumExtraDelayFrames + 1;
  loopbackOut1_.reset(roundTrip, longest);
  loopbackOut2_.reset(roundTrip, longest);
  // Without this, a setting unchanged since the last stream would count as applied, although
  // reset() has just put both lines back to the bare round trip.
  appliedDelaySteps_ = -1;  // none yet: the first follow sets the lines
  followDelay();

  const auto block = static_cast<std::size_t>(frames_);
  // Twelve blocks: inputs 0 to 5, outputs 6 to 9, scratch 10 and 11. The assignment may move the
  // memory, so every pointer into it is set again below.
  storage_.assign(block * (kInputCount + kOutputCount + 2), 0.0f);
  for (std::size_t i = 0; i < scratch_.size(); ++i)
    scratch_[i] = storage_.data() + block * (kInputCount + kOutputCount + i);
  impairment_.reset(sampleRate);
  for (int c = 0; c < kInputCount; ++c) {
    // An inactive input is null in both arrays. inputBlocks_ keeps the channel's own block, while
    // a cycle may point inputs_ elsewhere.
    inputBlocks_[c] =
        request.activeInputs[std::size_t(c)]
            ? storage_.data() + block * static_cast<std::size_t>(c)
            : nullptr;
    inputs_[c] = inputBlocks_[c];
  }
  // At 32 frames, blocks start in turn at samples 0 and 32 of the 64-sample period, which is why
  // the table must reach beyond one block.
  quietTone_.prepare(frames_);
  loudTone_.prepare(frames_);
  for (int c = 0; c < kOutputCount; ++c) {
    outputs_[c] = request.activeOutputs[std::size_t(c)]
                      ? storage_.data() +
                            block * static_cast<std::size_t>(kInputCount + c)
                      : nullptr;
  }
}

// Both lines get the same delay, before anything is read from them in the cycle. The early return
// spares designing the fractional filter again while the setting stands still.
void VirtualCycle::followDelay() noexcept {
  const int steps = controls_->extraDelaySteps.load(std::memory_order_relaxed);
  if (steps == appliedDelaySteps_) return;
  appliedDelaySteps_ = steps;
  // The round trip (three buffers) always exceeds a buffer plus the
  // filter's lead, so the line never needs a sample not yet played.
  const int whole = roundTripFrames(frames_) + steps / kExtraDelayStepsPerFrame;
  // With 256 frames and 1250 steps, whole is 768 + 12 = 780 and the fraction is 50 / 100 = 0.5.
  const double fraction =
      double(steps % kExtraDelayStepsPerFrame) / kExtraDelayStepsPerFrame;
  loopbackOut1_.setDelay(whole, fraction);
  loopbackOut2_.setDelay(whole, fraction);
}

const float *VirtualCycle::readLoopback(LoopbackDelay &line,
                                        NoiseGenerator &noise, float *block,
                                        bool inverted,
                                        float noiseGain) noexcept {
  const bool noisy = noiseGain > 0.0f;
  // A block to be altered needs a copy, as the ring must keep what was played. view() also gives
  // null for a fractional delay or a block that straddles the ring's end: with 256 frames, a delay
  // of 768 never does, one of 780 does once per turn.
  if (!inverted && !noisy)
    if (const float *inPlace = line.view(frames_)) return inPlace;
  line.read(block, frames_);
  if (inverted)
    for (int i = 0; i < frames_; ++i) block[i] = -block[i];
  if (noisy) noise.addTo(block, frames_, noiseGain);
  return block;
}

// Both lines are read even if one loopback input is inactive, because process() takes the two
// signals together. Scratch blocks are used since an inactive input has no block of its own.
void VirtualCycle::readImpaired(const ImpairmentValues &values) noexcept {
  loopbackOut1_.read(scratch_[0], frames_);
  loopbackOut2_.read(scratch_[1], frames_);
  impairment_.process(scratch_[0], scratch_[1], frames_, values);
}

const float *VirtualCycle::finishImpaired(float *scratch, NoiseGenerator &noise,
                                          bool inverted,
                                          float noiseGain) noexcept {
  if (inverted)
    for (int i = 0; i < frames_; ++i) scratch[i] = -scratch[i];
  if (noiseGain > 0.0f) noise.addTo(scratch, frames_, noiseGain);
  return scratch;
}

void VirtualCycle::runCycle() noexcept {
  const DriverEvents::CycleScope inCycle(*events_);
  followDelay();
  const int skipEvery = controls_->skipEvery.load(std::memory_order_relaxed);
  // With skipEvery at 4, cycles 4, 8 and 12 are skipped; cycle 0 always runs.
  const bool skipped =
      skipEvery > 0 && cycleIndex_ > 0 && cycleIndex_ % skipEvery == 0;
  if (skipped) {
    // The silence keeps the lines in step with the stream position, which also advances in a
    // skipped cycle.
    loopbackOut1_.write(nullptr, frames_);
    loopbackOut2_.write(nullptr, frames_);
    events_->xruns(1);
  } else {
    // The silence input's block was zeroed by prepare() and nothing writes
    // it.
    if (inputBlocks_[kQuietToneInput])
      inputs_[kQuietToneInput] = quietTone_.block(streamPosition_);
    if (inputBlocks_[kLoudToneInput])
      inputs_[kLoudToneInput] = loudTone_.block(streamPosition_);
    if (float *in = inputBlocks_[kNoiseInput]) noise_.fill(in, frames_);
    const bool inverted = controls_->inverted.load(std::memory_order_relaxed);
    const float noiseGain =
        controls_->noiseGain.load(std::memory_order_relaxed);
    // One set of values serves both loopbacks for the whole cycle. Each is a separate atomic, so
    // two settings changed together may arrive in different cycles.
    const ImpairmentValues impairments{
        controls_->lowPassHz.load(std::memory_order_relaxed),
        controls_->square.load(std::memory_order_relaxed),
        controls_->cube.load(std::memory_order_relaxed),
        controls_->crosstalkGain.load(std::memory_order_relaxed)};
    // The filters run whether or not their input is listened to, so that
    // they hold their state from one cycle to the next.
    if (impairments.any()) {
      readImpaired(impairments);
      if (inputBlocks_[kLoopbackOut1Input])
        inputs_[kLoopbackOut1Input] =
            finishImpaired(scratch_[0], loopbackNoise1_, inverted, noiseGain);
      if (inputBlocks_[kLoopbackOut2Input])
        inputs_[kLoopbackOut2Input] =
            finishImpaired(scratch_[1], loopbackNoise2_, inverted, noiseGain);
    } else {
      if (float *in = inputBlocks_[kLoopbackOut1Input])
        inputs_[kLoopbackOut1Input] = readLoopback(
            loopbackOut1_, loopbackNoise1_, in, inverted, noiseGain);
      if (float *in = inputBlocks_[kLoopbackOut2Input])
        inputs_[kLoopbackOut2Input] = readLoopback(
            loopbackOut2_, loopbackNoise2_, in, inverted, noiseGain);
    }

    // The handler must run before the writes below: its inputs may point straight into a ring, and
    // such a view holds only until the next write().
    handler_->processCycle(frames_, inputs_.data(), outputs_.data());

    // The lines run whether or not their loopback input is listened to, so
    // that the delay stays what the device reports.
    loopbackOut1_.write(outputs_[kOut1], frames_);
    loopbackOut2_.write(outputs_[kOut2], frames_);
  }
  // Tones are looked up by position, so after a skipped cycle they resume at the phase they would
  // have had. The noise generators do not advance in it.
  streamPosition_ += frames_;
  ++cycleIndex_;
}

}  // namespace quorvel::bassasio::virtual_device
