// Drives the stream library's C API with call sequences read from the input:
// Init and Free in any order, streams of any format, puts and gets of any
// length on valid, freed and forged handles, and a producer and a consumer
// thread on one stream. Every answer is checked against what the fuzzer
// knows of the streams it made.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "BASS.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "StreamModel.h"
#include "StreamPair.h"
#include "StreamTable.h"

namespace quorvel::fuzz {
namespace {

constexpr DWORD kFailed = 0xFFFFFFFF;
// Larger queues would be allowed, but fresh pages of queues cost the
// fuzzer most of its time.
constexpr std::size_t kLiveQueueBudget = std::size_t{64} << 20;
constexpr std::uint32_t kMaxBuffer = std::uint32_t{1} << 22;
constexpr std::uint32_t kMaxThreadedLength = std::uint32_t{1} << 14;
constexpr int kMaxSteps = 512;

// A stream proc the library must never call: it only makes push streams.
DWORD refusedProc(HSTREAM, void *, DWORD, void *) {
  expectationFailed("no call of a stream proc", __FILE__, __LINE__);
}

void expectOutcome(bool succeeded, int failureCode) {
  FUZZ_EXPECT(BASS_ErrorGetCode() == (succeeded ? BASS_OK : failureCode));
}

class BassSession {
 public:
  explicit BassSession(FuzzInput &input) : in_(input) {}

  void run() {
    for (int step = 0; step < kMaxSteps && !in_.exhausted(); ++step) {
      switch (in_.below(10)) {
        case 0:
          init();
          break;
        case 1:
          free();
          break;
        case 2:
        case 3:
          create();
          break;
        case 4:
          freeStream();
          break;
        case 5:
          put();
          break;
        case 6:
          get();
          break;
        case 7:
          getInfo();
          break;
        case 8:
          startPair();
          break;
        case 9:
          joinPairs();
          break;
      }
    }
    finish();
  }

 private:
  StreamModel *liveModel(HSTREAM handle) {
    if (handle == 0) return nullptr;
    for (auto &model : streams_)
      if (model.live && model.handle() == handle) return &model;
    return nullptr;
  }

  // A handle of a stream made in this run (live or freed), one of the same
  // slot or generation but not handed out, or anything at all.
  HSTREAM pickHandle() {
    const std::uint32_t kind = in_.below(8);
    if (kind == 0) return 0;
    if (kind == 1) return in_.u32();
    if (streams_.empty()) return in_.u32();
    const HSTREAM known =
        streams_[in_.below(std::uint32_t(streams_.size()))].handle();
    if (kind == 2) return known ^ (HSTREAM{1} << bass::StreamTable::kSlotBits);
    if (kind == 3) return known ^ 1;
    return known;
  }

  // A length the fuzzer has a buffer of: none, a few odd bytes, whole
  // frames, or up to a few megabytes.
  std::uint32_t pickLength(std::size_t frameBytes) {
    switch (in_.below(12)) {
      case 0:
        return 0;
      case 1:
        return in_.below(16) | 1;
      case 2:
      case 3:
        return std::uint32_t(frameBytes * in_.below(1024));
      case 4:
      case 5:
        return std::uint32_t(frameBytes * in_.below(1024) +
                             in_.below(std::uint32_t(frameBytes)));
      case 11:  // rarely: the copies are slow
        return in_.below(kMaxBuffer + 1);
      default:
        return in_.u16();
    }
  }

  std::uint8_t *bufferOf(std::uint32_t length) {
    if (buffer_.size() < length) buffer_.resize(length);
    return buffer_.data();
  }

  void init() {
    static const int kDevices[] = {0, -1, 1,
                                   2, -2, std::numeric_limits<int>::min()};
    const int device = in_.flag() ? int(in_.u32()) : in_.pick(kDevices);
    const BOOL result =
        BASS_Init(device, in_.u32(), in_.u32(), nullptr, nullptr);
    const bool known = device == 0 || device == -1;
    const bool expected = known && !initialised_;
    FUZZ_EXPECT(result == (expected ? BASS_TRUE : BASS_FALSE));
    expectOutcome(expected, known ? BASS_ERROR_ALREADY : BASS_ERROR_DEVICE);
    if (expected) initialised_ = true;
  }

  void free() {
    const BOOL result = BASS_Free();
    FUZZ_EXPECT(result == (initialised_ ? BASS_TRUE : BASS_FALSE));
    expectOutcome(initialised_, BASS_ERROR_INIT);
    if (initialised_)
      for (auto &model : streams_) model.live = false;
    initialised_ = false;
  }

  std::size_t liveQueueBytes() const {
    std::size_t total = 0;
    for (const auto &model : streams_)
      if (model.live) total += model.capacity();
    return total;
  }
  std::size_t liveCount() const {
    std::size_t count = 0;
    for (const auto &model : streams_) count += model.live ? 1 : 0;
    return count;
  }

  void create() {
    static const DWORD kRates[] = {0,     1,     8000,   44100,
                                   48000, 96000, 768000, 768001};
    static const DWORD kChannels[] = {0, 1, 2, 3, 8, 32, 33};
    static const DWORD kFlags[] = {BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE,
                                   BASS_STREAM_DECODE, BASS_SAMPLE_FLOAT, 0,
                                   BASS_STREAM_DECODE | 4};
    static STREAMPROC *const kProcs[] = {STREAMPROC_PUSH, nullptr,
                                         &refusedProc};
    const DWORD freq =
        in_.below(4) != 0 ? in_.pick(kRates) : in_.u32() % 800000;
    const DWORD chans = in_.flag() ? in_.pick(kChannels) : in_.byte();
    const DWORD flags = in_.below(4) != 0 ? in_.pick(kFlags) : in_.u32();
    STREAMPROC *const proc = in_.pick(kProcs);

    int failure = BASS_OK;
    if (!initialised_)
      failure = BASS_ERROR_INIT;
    else if (proc != STREAMPROC_PUSH)
      failure = BASS_ERROR_NOTAVAIL;
    else if (freq == 0 || freq > 768000)
      failure = BASS_ERROR_FREQ;
    else if (chans == 0 || chans > 32)
      failure = BASS_ERROR_ILLPARAM;
    else if (flags & ~DWORD(BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE))
      failure = BASS_ERROR_FLAGS;
    else if (!(flags & BASS_STREAM_DECODE))
      failure = BASS_ERROR_NOTAVAIL;
    else if (liveCount() == bass::StreamTable::kSlotCount)
      failure = BASS_ERROR_MEM;
    if (failure == BASS_OK &&
        liveQueueBytes() + bass::queueCapacityFor({freq, chans, flags}) >
            kLiveQueueBudget)
      return;

    const HSTREAM handle = BASS_StreamCreate(freq, chans, flags, proc, this);
    expectOutcome(failure == BASS_OK, failure);
    if (failure != BASS_OK) {
      FUZZ_EXPECT(handle == 0);
      return;
    }
    FUZZ_EXPECT(handle != 0 && liveModel(handle) == nullptr);
    streams_.emplace_back(handle, freq, chans, flags);
  }

  void freeStream() {
    const HSTREAM handle = pickHandle();
    // Twice in a row as well: the second finds nothing.
    for (int time = in_.flag() ? 2 : 1; time > 0; --time) {
      StreamModel *model = liveModel(handle);
      const BOOL result = BASS_StreamFree(handle);
      FUZZ_EXPECT(result == (model ? BASS_TRUE : BASS_FALSE));
      expectOutcome(model != nullptr, BASS_ERROR_HANDLE);
      if (model) model->live = false;
    }
  }

  void put() {
    const HSTREAM handle = pickHandle();
    StreamModel *model = liveModel(handle);
    if (model && model->shared) return;  // its producer is a thread now
    const bool null = in_.below(8) == 0;
    const std::uint32_t length =
        null ? (in_.flag() ? 0 : in_.u32())
             : pickLength(model ? model->frameBytes() : 4);
    std::uint8_t *buffer = null ? nullptr : bufferOf(length);
    if (buffer && model)
      model->frames().write(buffer, length, model->nextFrame());
    const DWORD queued = BASS_StreamPutData(handle, buffer, length);
    if (!model || (null && length > 0)) {
      FUZZ_EXPECT(queued == kFailed);
      expectOutcome(false, model ? BASS_ERROR_ILLPARAM : BASS_ERROR_HANDLE);
      return;
    }
    expectOutcome(true, BASS_OK);
    model->put(length);
    FUZZ_EXPECT(queued == model->queuedBytes());
  }

  // Takes frames as a get of `length` would and checks what came.
  void get() {
    const HSTREAM handle = pickHandle();
    StreamModel *model = liveModel(handle);
    if (model && model->shared) return;  // its consumer is a thread now
    const bool null = in_.below(8) == 0;
    const std::uint32_t length =
        null ? (in_.flag() ? 0 : in_.u32())
             : pickLength(model ? model->frameBytes() : 4);
    getAndCheck(handle, model, null, length);
  }

  void getAndCheck(HSTREAM handle, StreamModel *model, bool null,
                   std::uint32_t length) {
    constexpr std::uint8_t kUntouched = 0xA5;
    std::uint8_t *buffer = nullptr;
    if (!null) {
      buffer = bufferOf(length);
      std::fill(buffer, buffer + length, kUntouched);
    }
    const DWORD got = BASS_ChannelGetData(handle, buffer, length);
    if (!model || (null && length > 0)) {
      FUZZ_EXPECT(got == kFailed);
      expectOutcome(false, model ? BASS_ERROR_ILLPARAM : BASS_ERROR_HANDLE);
      return;
    }
    expectOutcome(true, BASS_OK);
    FUZZ_EXPECT(got == model->gettable(length));
    const TaggedFrames &frames = model->frames();
    for (DWORD at = 0; at < got; at += DWORD(frames.frameBytes())) {
      const auto frame = frames.read(buffer + at);
      FUZZ_EXPECT(frame.has_value());
      FUZZ_EXPECT(*frame == (model->takeFrame() & frames.tagMask()));
    }
    // Nothing written past what it says it moved.
    for (std::uint32_t at = got; at < length; ++at)
      FUZZ_EXPECT(buffer[at] == kUntouched);
  }

  void getInfo() {
    const HSTREAM handle = pickHandle();
    const StreamModel *model = liveModel(handle);
    const bool null = in_.below(4) == 0;
    BASS_CHANNELINFO info{7, 7, 7};
    const BOOL result = BASS_ChannelGetInfo(handle, null ? nullptr : &info);
    const bool expected = model && !null;
    FUZZ_EXPECT(result == (expected ? BASS_TRUE : BASS_FALSE));
    expectOutcome(expected, model ? BASS_ERROR_ILLPARAM : BASS_ERROR_HANDLE);
    if (expected) {
      FUZZ_EXPECT(info.freq == model->info().freq);
      FUZZ_EXPECT(info.chans == model->info().chans);
      FUZZ_EXPECT(info.flags == model->info().flags);
    }
  }

  // Empties a stream the fuzzer knows exactly, checking every frame.
  void drain(StreamModel &model) {
    while (model.queuedBytes() > 0)
      getAndCheck(model.handle(), &model, false, kMaxThreadedLength);
  }

  void startPair() {
    std::vector<StreamModel *> candidates;
    for (auto &model : streams_)
      if (model.live && !model.shared) candidates.push_back(&model);
    if (candidates.empty()) return;
    StreamModel &model =
        *candidates[in_.below(std::uint32_t(candidates.size()))];
    drain(model);
    StreamPairPlan plan;
    for (std::uint32_t n = 1 + in_.below(4); n > 0; --n)
      plan.putLengths.push_back(in_.below(kMaxThreadedLength + 1));
    for (std::uint32_t n = 1 + in_.below(4); n > 0; --n)
      plan.getLengths.push_back(in_.below(kMaxThreadedLength + 1));
    plan.rounds = 1 + int(in_.below(256));
    model.shared = true;
    pairs_.push_back(std::make_unique<StreamPair>(
        model.handle(), model.frames(), model.capacity(), model.nextFrame(),
        std::move(plan)));
  }

  // Waits for the threads and takes over their streams again: what they
  // left queued must still follow what the consumer saw.
  void joinPairs() {
    for (auto &pair : pairs_) {
      pair->join();
      StreamModel *model = liveModel(pair->handle());
      if (!model) continue;
      std::uint32_t last = pair->lastFrameSeen();
      std::uint8_t *buffer = bufferOf(kMaxThreadedLength);
      for (;;) {
        const DWORD got =
            BASS_ChannelGetData(model->handle(), buffer, kMaxThreadedLength);
        FUZZ_EXPECT(got != kFailed && got % model->frameBytes() == 0);
        if (got == 0) break;
        for (DWORD at = 0; at < got; at += DWORD(model->frameBytes())) {
          const auto frame = model->frames().read(buffer + at);
          FUZZ_EXPECT(frame.has_value());
          FUZZ_EXPECT(followsInOrder(model->frames(), last, *frame));
          last = *frame;
        }
      }
      model->restart(pair->nextFrame());
    }
    pairs_.clear();
  }

  // Leaves the library as it was found, and every handle of the run stale.
  void finish() {
    joinPairs();
    BASS_Free();
    for (const auto &model : streams_) {
      BASS_CHANNELINFO info;
      FUZZ_EXPECT(BASS_ChannelGetInfo(model.handle(), &info) == BASS_FALSE);
      FUZZ_EXPECT(BASS_ErrorGetCode() == BASS_ERROR_HANDLE);
    }
  }

  FuzzInput &in_;
  bool initialised_ = false;
  std::vector<StreamModel> streams_;  // every stream made in this run
  std::vector<std::unique_ptr<StreamPair>> pairs_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace
}  // namespace quorvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  quorvel::fuzz::FuzzInput input(data, size);
  quorvel::fuzz::BassSession(input).run();
  return 0;
}
