#include "VirtualCycle.h"

#include <algorithm>
#include <cstddef>

namespace asio::virtual_device {

namespace {
constexpr std::uint64_t kNoiseSeed = 0x5155'4F52'5645'4C21ULL;

bool isActive(std::span<const bool> flags, int channel) {
  return channel < static_cast<int>(flags.size()) &&
         flags[static_cast<std::size_t>(channel)];
}
}  // namespace

VirtualCycle::VirtualCycle()
    : quietTone_(kToneFrequencyHz, kQuietToneDbfs, kSampleRate),
      loudTone_(kToneFrequencyHz, kLoudToneDbfs, kSampleRate),
      noise_(kNoiseDbfs, kNoiseSeed) {}

void VirtualCycle::prepare(const StreamRequest &request,
                           CycleHandler &handler) {
  frames_ = request.frames;
  streamPosition_ = 0;
  handler_ = &handler;
  noise_.restart();
  loopbackOut1_.reset(roundTripFrames(frames_));
  loopbackOut2_.reset(roundTripFrames(frames_));

  const auto block = static_cast<std::size_t>(frames_);
  storage_.assign(block * (kInputCount + kOutputCount), 0.0f);
  for (int c = 0; c < kInputCount; ++c) {
    inputs_[c] = isActive(request.activeInputs, c)
                     ? storage_.data() + block * static_cast<std::size_t>(c)
                     : nullptr;
  }
  for (int c = 0; c < kOutputCount; ++c) {
    outputs_[c] = isActive(request.activeOutputs, c)
                      ? storage_.data() +
                            block * static_cast<std::size_t>(kInputCount + c)
                      : nullptr;
  }
}

void VirtualCycle::run() noexcept {
  if (float *in = inputs_[kQuietToneInput])
    quietTone_.fill(in, streamPosition_, frames_);
  if (float *in = inputs_[kLoudToneInput])
    loudTone_.fill(in, streamPosition_, frames_);
  if (float *in = inputs_[kNoiseInput]) noise_.fill(in, frames_);
  if (float *in = inputs_[kSilenceInput]) std::fill_n(in, frames_, 0.0f);
  if (float *in = inputs_[kLoopbackOut1Input]) loopbackOut1_.read(in, frames_);
  if (float *in = inputs_[kLoopbackOut2Input]) loopbackOut2_.read(in, frames_);

  handler_->processCycle(frames_, inputs_.data(), outputs_.data());

  // The lines run whether or not their loopback input is listened to, so
  // that the delay stays what the device reports.
  loopbackOut1_.write(outputs_[kOut1], frames_);
  loopbackOut2_.write(outputs_[kOut2], frames_);
  streamPosition_ += frames_;
}

}  // namespace asio::virtual_device
