// Which streams can be made, and what a made stream reports about itself.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BASS.h"
#include "StreamApiFixture.h"
#include "StreamFormat.h"

namespace quorvel::bass::test {
namespace {

// Any procedure other than the push marker: the library never calls it.
DWORD unusedProc(HSTREAM, void*, DWORD, void*) { return 0; }

// One StreamCreate call that must be refused. The text in why labels the row in failure output and
// also becomes part of the test's name, so it must be unique among the rows and hold only letters,
// digits, underscores and spaces.
struct RefusedCase {
  const char* why;
  DWORD freq;
  DWORD chans;
  DWORD flags;
  STREAMPROC* proc;
  int code;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase; without it a failing row would be printed as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.why; }

// InitialisedLibrary already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RefusedStream : public InitialisedLibrary,
                      public ::testing::WithParamInterface<RefusedCase> {};

// The fixture has initialised the library by now, so a refusal comes from the arguments and not
// from a missing BASS_Init.
TEST_P(RefusedStream, AnswersZeroAndItsErrorCode) {
  const RefusedCase c = GetParam();
  EXPECT_EQ(BASS_StreamCreate(c.freq, c.chans, c.flags, c.proc, nullptr), 0u);
  // Read the code before createStereo below, because a successful call resets it to BASS_OK.
  EXPECT_EQ(BASS_ErrorGetCode(), c.code);
  // A refusal leaves the library working.
  EXPECT_NE(createStereo(), 0u);
}

// Each row departs from an acceptable call in one respect, so the expected code does not depend on
// the order in which the arguments are checked. Keep to that when adding rows.
INSTANTIATE_TEST_SUITE_P(
    BadArguments, RefusedStream,
    ::testing::Values(
        RefusedCase{"callback procedure", 48000, 2, kFloatDecode, unusedProc,
                    BASS_ERROR_NOTAVAIL},
        RefusedCase{"null procedure", 48000, 2, kFloatDecode, nullptr,
                    BASS_ERROR_NOTAVAIL},
        RefusedCase{"zero rate", 0, 2, kFloatDecode, STREAMPROC_PUSH,
                    BASS_ERROR_FREQ},
        RefusedCase{"rate above the highest", kMaxSampleRate + 1, 2,
                    kFloatDecode, STREAMPROC_PUSH, BASS_ERROR_FREQ},
        RefusedCase{"largest rate", 0xFFFFFFFF, 2, kFloatDecode,
                    STREAMPROC_PUSH, BASS_ERROR_FREQ},
        RefusedCase{"no channels", 48000, 0, kFloatDecode, STREAMPROC_PUSH,
                    BASS_ERROR_ILLPARAM},
        RefusedCase{"33 channels", 48000, 33, kFloatDecode, STREAMPROC_PUSH,
                    BASS_ERROR_ILLPARAM},
        RefusedCase{"played float stream", 48000, 2, BASS_SAMPLE_FLOAT,
                    STREAMPROC_PUSH, BASS_ERROR_NOTAVAIL},
        RefusedCase{"played 16 bit stream", 48000, 2, 0, STREAMPROC_PUSH,
                    BASS_ERROR_NOTAVAIL},
        RefusedCase{"unknown flag", 48000, 2, kFloatDecode | 0x4,
                    STREAMPROC_PUSH, BASS_ERROR_FLAGS},
        RefusedCase{"high flag", 48000, 2, kFloatDecode | 0x80000000u,
                    STREAMPROC_PUSH, BASS_ERROR_FLAGS}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a parameter name, so "zero rate"
      // becomes "zero_rate".
      std::string name = info.param.why;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

struct MadeCase {
  DWORD freq;
  DWORD chans;
  DWORD flags;
};

using MadeStream = InitialisedLibrary;

TEST_F(MadeStream, ReportsTheFormatItWasCreatedWith) {
  const MadeCase cases[] = {
      {48000, 2, kFloatDecode},                      // the stereo relay
      {44100, 1, kFloatDecode},                      // the mono relay
      {22050, 2, BASS_STREAM_DECODE},                // 16-bit samples
      {kMaxSampleRate, kMaxChannels, kFloatDecode},  // the largest queue
      {1, 1, kFloatDecode},                          // the lowest rate
  };
  for (const MadeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.freq << " Hz, " << c.chans << " ch");
    const HSTREAM stream =
        BASS_StreamCreate(c.freq, c.chans, c.flags, STREAMPROC_PUSH, nullptr);
    // Stops the test on a refused format, since the checks below need a valid handle.
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);

    BASS_CHANNELINFO info{};
    ASSERT_EQ(BASS_ChannelGetInfo(stream, &info), BASS_TRUE);
    EXPECT_EQ(info.freq, c.freq);
    EXPECT_EQ(info.chans, c.chans);
    EXPECT_EQ(info.flags, c.flags);
    EXPECT_EQ(BASS_StreamFree(stream), BASS_TRUE);
  }
}

// Puts one frame into the first stream and reads from the second. With a shared queue the read
// would answer 8 bytes instead of 0.
TEST_F(MadeStream, EveryStreamHasItsOwnHandleAndQueue) {
  const HSTREAM first = createStereo();
  const HSTREAM second = createStereo();
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);

  const float frame[2] = {1.0f, 2.0f};
  // Put answers the queue's level, which equals the 8 bytes of this frame only because the stream
  // was empty before.
  ASSERT_EQ(BASS_StreamPutData(first, frame, sizeof frame), sizeof frame);
  float out[2];
  EXPECT_EQ(BASS_ChannelGetData(second, out, sizeof out), 0u);
}

}  // namespace
}  // namespace quorvel::bass::test
