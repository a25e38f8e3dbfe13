// The dropout detector on the loops a lab meets, built sample by sample:
// quiet and noisy ones, clocks that drift apart, a telephone band. A clean
// run of each gives no event and the loop's figures; spans dropped,
// repeated and zeroed in each are all found, of their kind and size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "DropoutDetector.h"

namespace measure_test {
namespace {

using quorvel::measure::DropoutDetector;
using quorvel::measure::DropoutEvent;
using quorvel::measure::DropoutFigures;
using quorvel::measure::DropoutKind;
using quorvel::measure::DropoutTone;

constexpr double kRate = 48000;
constexpr std::size_t kBlock = 256;

double fromDb(double db) { return std::pow(10.0, db / 20.0); }

// A second-order band-pass (two biquads: a high-pass and a low-pass, each
// Butterworth), as a telephone line or a small speaker.
class BandPass {
 public:
  BandPass(double lowHz, double highHz) {
    high_ = section(lowHz, true);
    low_ = section(highHz, false);
  }
  double operator()(double x) { return run(low_, run(high_, x)); }

 private:
  struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
  };
  static Biquad section(double hz, bool high) {
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double c = std::cos(w), a0 = 1.0 + alpha;
    const double b1 = high ? -(1.0 + c) : 1.0 - c;
    const double b0 = high ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
    return {b0 / a0, b1 / a0, b0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
  }
  static double run(Biquad& q, double x) {
    const double y = q.b0 * x + q.z1;
    q.z1 = q.b1 * x - q.a1 * y + q.z2;
    q.z2 = q.b2 * x - q.a2 * y;
    return y;
  }
  Biquad high_, low_;
};

enum class Span { dropped, repeated, zeroed };

struct Injected {
  Span kind;
  std::uint64_t at;  // input frame
  std::int64_t frames;
};

struct LoopCase {
  std::string name;
  double gainDb = 0;
  double noiseDbfs = -400;  // RMS
  double driftPpm = 0;      // the delay grows by this
  double bandLowHz = 0;     // with bandHighHz: a band-pass
  double bandHighHz = 0;
  std::uint32_t period = quorvel::measure::dropoutPeriodFrames(0);
  double seconds = 60;
  std::uint64_t startFrame = 0;  // silence before the tone comes back
  double lowPassHz = 0;          // a one-pole low-pass (0: none)
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

struct Detected {
  std::vector<DropoutEvent> events;
  DropoutFigures figures;
};

Detected detect(const LoopCase& c, const std::vector<Injected>& spans = {}) {
  DropoutDetector detector;
  EXPECT_TRUE(detector.prepare(c.period));
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, fromDb(c.noiseDbfs));
  BandPass band(c.bandLowHz, c.bandHighHz);
  const double gain = fromDb(c.gainDb);
  std::vector<float> in(kBlock);
  double offset = 0;  // source frames skipped (+) or played again (-)
  const double lowPass =
      1.0 - std::exp(-2.0 * std::numbers::pi * c.lowPassHz / kRate);
  double lowPassed = 0;
  const auto frames = std::uint64_t(c.seconds * kRate);
  for (std::uint64_t frame = 0; frame < frames;) {
    for (std::size_t i = 0; i < kBlock; ++i, ++frame) {
      bool zero = false;
      for (const Injected& s : spans) {
        if (frame == s.at && s.kind == Span::dropped)
          offset += double(s.frames);
        if (frame == s.at && s.kind == Span::repeated)
          offset -= double(s.frames);
        zero = zero || (s.kind == Span::zeroed && frame >= s.at &&
                        frame < s.at + std::uint64_t(s.frames));
      }
      // Played at the source frame; a drift stretches the delay.
      const double source = double(frame) * (1.0 - c.driftPpm * 1e-6) + offset;
      double x = zero || frame < c.startFrame
                     ? 0.0
                     : DropoutTone::valueAt(c.period, source);
      if (c.bandHighHz > 0) x = band(x);
      if (c.lowPassHz > 0) {
        lowPassed += lowPass * (x - lowPassed);
        x = lowPassed;
      }
      x = gain * x + (c.noiseDbfs > -300 ? noise(random) : 0.0);
      in[i] = float(x);
    }
    detector.analyse(in.data(), kBlock);
  }
  detector.finish();
  return {detector.events().events(), detector.figures()};
}

std::string listed(const std::vector<DropoutEvent>& events) {
  std::string text;
  for (const DropoutEvent& e : events)
    text += std::string(toString(e.kind)) + " " + std::to_string(e.frames) +
            " at " + std::to_string(e.frame) + "\n";
  return text;
}

class DropoutsOnLoops : public testing::TestWithParam<LoopCase> {};

// A minute of each loop: no event, its level, floor and drift as built.
TEST_P(DropoutsOnLoops, ACleanRunHasNoEventAndTellsTheLoop) {
  const LoopCase& c = GetParam();
  const Detected d = detect(c);
  EXPECT_TRUE(d.events.empty()) << listed(d.events);
  EXPECT_TRUE(d.figures.locked);
  if (c.bandHighHz == 0) {
    EXPECT_NEAR(20 * std::log10(d.figures.level),
                c.gainDb + 20 * std::log10(quorvel::measure::kDropoutAmplitude),
                0.1);
  }
  // The floor is the noise, where there is any; the threshold stands
  // clear of it.
  if (c.noiseDbfs > -300) {
    EXPECT_NEAR(20 * std::log10(d.figures.noiseFloor), c.noiseDbfs, 1.0);
    EXPECT_GE(d.figures.threshold, 6.0 * d.figures.noiseFloor);
  }
  EXPECT_GE(d.figures.smallestClick, d.figures.threshold);
  EXPECT_NEAR(d.figures.drift * 1e6, c.driftPpm, 0.5);
  std::printf(
      "%s: level %.1f dBFS, floor %.1f dBFS, threshold %.1f dBFS, "
      "drift %+.2f ppm\n",
      c.name.c_str(), 20 * std::log10(d.figures.level),
      20 * std::log10(d.figures.noiseFloor + 1e-30),
      20 * std::log10(d.figures.threshold), d.figures.drift * 1e6);
}

// Spans of 16 frames and more of each kind, in each loop: all found, of
// their kind and size (zeros within two frames: the tone crosses zero).
TEST_P(DropoutsOnLoops, FindsEverySpanOfSixteenFramesOrMore) {
  LoopCase c = GetParam();
  if (c.bandHighHz > 0) GTEST_SKIP() << "sizes only modulo there: see below";
  c.seconds = 14;
  const std::vector<Injected> spans = {
      {Span::dropped, 48000, 16},    {Span::repeated, 96000, 16},
      {Span::zeroed, 144000, 16},    {Span::dropped, 192000, 1000},
      {Span::repeated, 240000, 700}, {Span::zeroed, 288000, 2048},
      {Span::dropped, 336000, 5000}, {Span::repeated, 384000, 16}};
  const Detected d = detect(c, spans);
  ASSERT_EQ(d.events.size(), spans.size()) << listed(d.events);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Injected& s = spans[i];
    const DropoutEvent& e = d.events[i];
    SCOPED_TRACE(testing::Message() << "span " << i << "\n"
                                    << listed(d.events));
    const DropoutKind kind = s.kind == Span::dropped    ? DropoutKind::dropped
                             : s.kind == Span::repeated ? DropoutKind::added
                                                        : DropoutKind::silenced;
    // A filter smears a zeroed span's edges: a short one may show only as
    // a pop, a long one a few frames longer.
    const bool smeared = c.lowPassHz > 0 && s.kind == Span::zeroed;
    if (smeared && s.frames < 64 && e.kind == DropoutKind::pop) continue;
    EXPECT_EQ(e.kind, kind);
    EXPECT_NEAR(double(e.frames), double(s.frames),
                smeared                  ? 16.0
                : s.kind == Span::zeroed ? 2.0
                                         : 0.0);
    EXPECT_NEAR(double(e.frame), double(s.at), double(kBlock));
    // Through the low-pass the 3-frame tone is lost: sizes modulo 601 x
    // 5 x 7, which these are well within.
    if (s.kind != Span::zeroed)
      EXPECT_EQ(e.moduloFrames, c.lowPassHz > 0 ? 601 * 35 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, DropoutsOnLoops,
    testing::Values(
        LoopCase{"Clean"}, LoopCase{"Minus20dB", -20},
        LoopCase{"Minus40dB", -40}, LoopCase{"NoiseMinus55dBFS", 0, -55},
        LoopCase{"NoiseMinus45dBFS", 0, -45},
        LoopCase{"Minus20dBNoiseMinus65dBFS", -20, -65},
        LoopCase{"Minus40dBNoiseMinus90dBFS", -40, -90},
        LoopCase{.name = "LowPass3kHz", .lowPassHz = 3000},
        LoopCase{"DriftPlus20ppm", 0, -400, 20},
        LoopCase{"DriftMinus20ppm", 0, -400, -20},
        LoopCase{"DriftPlus100ppm", 0, -400, 100},
        LoopCase{"DriftMinus100ppm", 0, -400, -100},
        LoopCase{"DriftPlus100ppmNoiseMinus55dBFS", 0, -55, 100},
        LoopCase{"DriftMinus100ppmMinus20dBNoiseMinus65dBFS", -20, -65, -100},
        // A telephone band, with a tone inside it: no weak tone comes
        // through, and that is no event either.
        LoopCase{"TelephoneBand1kHz", 0, -400, 0, 300, 3400,
                 quorvel::measure::dropoutPeriodForHz(kRate, 1000)}),
    [](const auto& info) { return info.param.name; });

// Through a telephone band only the main tone comes back: a span shorter
// than its period is sized right and marked as known modulo the period; a
// longer one is sized modulo it.
TEST(DropoutsOnLoops, ThroughATelephoneBandSizesAreKnownModuloThePeriod) {
  const std::uint32_t period =
      quorvel::measure::dropoutPeriodForHz(kRate, 1000);
  const LoopCase c{"Band", 0, -70, 0, 300, 3400, period, 6};
  const std::vector<Injected> spans = {{Span::dropped, 48000, 20},
                                       {Span::repeated, 96000, 20},
                                       {Span::dropped, 144000, period + 9}};
  const Detected d = detect(c, spans);
  ASSERT_EQ(d.events.size(), spans.size()) << listed(d.events);
  EXPECT_EQ(d.figures.moduloFrames, std::int64_t(period));
  EXPECT_EQ(d.events[0].kind, DropoutKind::dropped);
  EXPECT_EQ(d.events[0].frames, 20);
  EXPECT_EQ(d.events[1].kind, DropoutKind::added);
  EXPECT_EQ(d.events[1].frames, 20);
  EXPECT_EQ(d.events[2].frames, 9);
  for (const DropoutEvent& e : d.events)
    EXPECT_EQ(e.moduloFrames, std::int64_t(period));
}

// However the tone first comes back, part way into a cycle, the noise
// floor is measured on full cycles only, so every weak tone counts and a
// single frame repeated is sized right.
TEST(DropoutsOnLoops, ATonePartWayIntoItsFirstCycleStillTellsEverySize) {
  for (const std::uint64_t start : {1u, 150u, 300u, 450u, 600u, 2110u}) {
    SCOPED_TRACE(start);
    LoopCase c{"Late"};
    c.seconds = 2;
    c.startFrame = start;
    const std::vector<Injected> spans = {{Span::repeated, 30000, 1},
                                         {Span::dropped, 60000, 1}};
    const Detected d = detect(c, spans);
    ASSERT_EQ(d.events.size(), spans.size()) << listed(d.events);
    EXPECT_EQ(d.events[0].kind, DropoutKind::added);
    EXPECT_EQ(d.events[1].kind, DropoutKind::dropped);
    for (const DropoutEvent& e : d.events) EXPECT_EQ(e.frames, 1);
    EXPECT_EQ(d.figures.moduloFrames, 0);
  }
}

// The threshold follows the noise: a click well above the smallest the
// output promises is found, one well below it is not, on a quiet loop and
// a noisy one alike.
TEST(DropoutsOnLoops, TheSmallestClickPromisedIsTheOneFound) {
  for (const LoopCase& c :
       {LoopCase{"Quiet", -30, -400, 0, 0, 0,
                 quorvel::measure::dropoutPeriodFrames(0), 3},
        LoopCase{"Noisy", 0, -50, 0, 0, 0,
                 quorvel::measure::dropoutPeriodFrames(0), 3}}) {
    SCOPED_TRACE(c.name);
    const DropoutFigures figures = detect(c).figures;
    for (const double times : {0.5, 1.5}) {
      DropoutDetector detector;
      ASSERT_TRUE(detector.prepare(c.period));
      std::mt19937 random(3);
      std::normal_distribution<double> noise(0.0, fromDb(c.noiseDbfs));
      std::vector<float> in(3 * 48000);
      for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = float(fromDb(c.gainDb) * DropoutTone::valueAt(c.period, i) +
                      (c.noiseDbfs > -300 ? noise(random) : 0.0) +
                      (i == 100001 ? times * figures.smallestClick : 0.0));
      detector.analyse(in.data(), in.size());
      detector.finish();
      EXPECT_EQ(detector.events().size(), times > 1 ? 1u : 0u) << times;
    }
  }
}

// The run's end cuts no cycle short into an event: frames past the limit
// (a stopping device's silence) are not judged, and a noisy run ends with
// no event.
TEST(DropoutsOnLoops, TheRunsEndIsNoEvent) {
  const std::uint32_t period = quorvel::measure::dropoutPeriodFrames(0);
  DropoutDetector detector;
  ASSERT_TRUE(detector.prepare(period));
  detector.limitFrames(48000);
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, fromDb(-45));
  std::vector<float> in(48000 + 4096, 0.0f);
  for (std::size_t i = 0; i < 48000; ++i)
    in[i] = float(DropoutTone::valueAt(period, i) + noise(random));
  detector.analyse(in.data(), in.size());
  detector.finish();
  EXPECT_EQ(detector.framesAnalysed(), 48000u);
  EXPECT_EQ(detector.events().size(), 0u) << listed(detector.events().events());
}

}  // namespace
}  // namespace measure_test
