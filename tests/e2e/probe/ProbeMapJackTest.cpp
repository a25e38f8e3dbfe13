// The probe's loop and cable map on a real jackd (dummy backend), and where
// latency says the signal came back, over a cable of the test's own: a
// client whose two physical playback ports come back, each delayed and
// scaled as the case says, on its two physical capture ports, so the
// device's channels reach it and every start wires it again. Its figures
// are held against jack_delay on the same path in the same run.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <ostream>
#include <vector>

#include "JackServerProcess.h"
#include "JackTestClients.h"
#include "PeerFigure.h"
#include "ProbeProcess.h"

namespace probe_test {
namespace {

using quorvel::testing::JackServerProcess;
using quorvel::testing::TestClient;

constexpr int kPeriod = 256;
constexpr int kRate = 48000;

// Where each capture port's sound comes from: a playback port (0 or 1),
// its delay in frames and its gain.
struct Strand {
  int from = 0;
  int delayFrames = 0;
  double gain = 1.0;
};

class CableClient final : public TestClient {
 public:
  CableClient(const std::string &name, std::array<Strand, 2> strands)
      : TestClient(name), strands_(strands) {
    const unsigned long physical = JackPortIsPhysical | JackPortIsTerminal;
    for (int i = 0; i < 2; ++i) {
      in_[i] = addPort("playback_" + std::to_string(i + 1),
                       JackPortIsInput | physical);
      out_[i] = addPort("capture_" + std::to_string(i + 1),
                        JackPortIsOutput | physical);
      history_[i].assign(kHistory, 0.0f);
    }
  }
  ~CableClient() override { deactivate(); }
  std::string playback(int i) const { return jack_port_name(in_[i]); }
  std::string capture(int i) const { return jack_port_name(out_[i]); }

 private:
  static constexpr std::size_t kHistory = 8192;

  void processCycle(jack_nframes_t frames) override {
    const float *in[2];
    for (int i = 0; i < 2; ++i)
      in[i] = static_cast<const float *>(jack_port_get_buffer(in_[i], frames));
    for (jack_nframes_t n = 0; n < frames; ++n)
      for (int i = 0; i < 2; ++i)
        history_[i][std::size_t(written_ + n) % kHistory] = in[i][n];
    for (int o = 0; o < 2; ++o) {
      auto *out = static_cast<float *>(jack_port_get_buffer(out_[o], frames));
      const Strand &s = strands_[o];
      for (jack_nframes_t n = 0; n < frames; ++n) {
        const long long source =
            written_ + (long long)(n) - (long long)(s.delayFrames);
        out[n] = source < 0
                     ? 0.0f
                     : float(s.gain *
                             history_[s.from][std::size_t(source) % kHistory]);
      }
    }
    written_ += frames;
  }

  const std::array<Strand, 2> strands_;
  jack_port_t *in_[2] = {};
  jack_port_t *out_[2] = {};
  std::array<std::vector<float>, 2> history_;
  long long written_ = 0;
};

// jack_delay's round trip from one of the cable's playback ports to one of
// its capture ports (they report no latency of their own).
std::optional<double> jackDelayThrough(const std::string &playback,
                                       const std::string &capture) {
  return quorvel::testing::peerFigure(
      "jack_delay",
      {"-O", QString::fromStdString(playback), "-I",
       QString::fromStdString(capture)},
      QRegularExpression("(-?[0-9]+\\.[0-9]+) frames"), {}, 6);
}

// What a playback port must reach: a capture port, its delay, its gain.
struct Reach {
  int playback;
  int capture;
  int delayFrames;
  double gainDb;
};

struct CableCase {
  const char *name;
  std::array<Strand, 2> strands;
  std::vector<Reach> reaches;
  bool crossed;
};

void PrintTo(const CableCase &c, std::ostream *os) { *os << c.name; }

class ProbeMapsJackCables : public testing::TestWithParam<CableCase> {};

TEST_P(ProbeMapsJackCables, EachOutputReachesTheInputsItsCableLeadsTo) {
  const CableCase &c = GetParam();
  JackServerProcess server(
      {.rate = kRate, .period = kPeriod, .captures = 1, .playbacks = 1});
  ASSERT_TRUE(server.ready());
  CableClient cable("cable", c.strands);
  ASSERT_TRUE(cable.activate());
  const QJsonObject device =
      firstListedDevice(QProcessEnvironment::systemEnvironment());
  int out[2], in[2];
  for (int i = 0; i < 2; ++i) {
    out[i] = channelNamed(device, "outputs", cable.playback(i));
    in[i] = channelNamed(device, "inputs", cable.capture(i));
    ASSERT_GE(out[i], 0) << QJsonDocument(device).toJson().constData();
    ASSERT_GE(in[i], 0);
  }
  // The first reach, as jack_delay reads it, before the probe runs.
  const Reach &first = c.reaches.front();
  const std::optional<double> peer = jackDelayThrough(
      cable.playback(first.playback), cable.capture(first.capture));
  ASSERT_TRUE(peer.has_value()) << "jack_delay gave no figure";

  const ProbeOutcome run =
      runProbe({"map", "--device", device["name"].toString(), "--json"},
               QProcessEnvironment::systemEnvironment());
  ASSERT_EQ(run.exitCode, 0) << run.err.constData() << run.out.constData();
  const QJsonArray outputs = run.json()["outputs"].toArray();
  ASSERT_EQ(outputs.size(), device["outputs"].toArray().size());
  for (int p = 0; p < 2; ++p) {
    const QJsonArray reaches = outputs[out[p]]["reaches"].toArray();
    std::vector<Reach> wanted;
    for (const Reach &r : c.reaches)
      if (r.playback == p) wanted.push_back(r);
    ASSERT_EQ(reaches.size(), qsizetype(wanted.size()))
        << "output " << out[p] << ": " << run.out.constData();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const QJsonObject input = reaches[qsizetype(i)].toObject();
      EXPECT_EQ(input["channel"].toInt(), in[wanted[i].capture]);
      const double frames = input["measured"]["frames"].toDouble();
      // The device's cycle on top of the cable's own delay.
      EXPECT_NEAR(frames, wanted[i].delayFrames + kPeriod, 0.001)
          << run.out.constData();
      EXPECT_NEAR(input["gainDb"].toDouble(), wanted[i].gainDb, 0.1);
      if (wanted[i].playback == first.playback &&
          wanted[i].capture == first.capture) {
        // jack_delay prints three decimals.
        EXPECT_NEAR(frames, *peer, 0.0015);
        std::printf("%s: jack_delay %.3f, quorvel-probe map %.4f frames\n",
                    c.name, *peer, frames);
      }
    }
  }
  // The server's own playback ports reach nothing.
  for (qsizetype o = 0; o < outputs.size(); ++o)
    if (o != out[0] && o != out[1])
      EXPECT_TRUE(outputs[o]["reaches"].toArray().isEmpty()) << "output " << o;
  EXPECT_GT(outputs.size(), 2);
  const QJsonArray crossed = run.json()["crossed"].toArray();
  if (c.crossed) {
    ASSERT_EQ(crossed.size(), 1) << run.out.constData();
    EXPECT_EQ(crossed[0]["outputs"].toArray(),
              QJsonArray({std::min(out[0], out[1]), std::max(out[0], out[1])}));
  } else {
    EXPECT_TRUE(crossed.isEmpty()) << run.out.constData();
  }
  quorvel::testing::letNotificationsSettle();
}

INSTANTIATE_TEST_SUITE_P(
    Cables, ProbeMapsJackCables,
    testing::Values(CableCase{"Straight",
                              {Strand{0, 100}, Strand{1, 300}},
                              {{0, 0, 100, 0.0}, {1, 1, 300, 0.0}},
                              false},
                    // Output 1 -> input 2 and 2 -> 1.
                    CableCase{"Crossed",
                              {Strand{1, 300}, Strand{0, 100}},
                              {{0, 1, 100, 0.0}, {1, 0, 300, 0.0}},
                              true},
                    // One output split to both inputs, the second 6 dB down;
                    // the other output leads nowhere.
                    CableCase{"Split",
                              {Strand{0, 100}, Strand{0, 200, 0.5}},
                              {{0, 0, 100, 0.0}, {0, 1, 200, -6.02}},
                              false}),
    [](const auto &info) { return std::string(info.param.name); });

// latency on a crossed cable: the input asked hears nothing, and the
// reason says where the signal came back.
TEST(ProbeOnJackCables, LatencySaysWhichInputACrossedCableLeadsTo) {
  JackServerProcess server(
      {.rate = kRate, .period = kPeriod, .captures = 1, .playbacks = 1});
  ASSERT_TRUE(server.ready());
  CableClient cable("cable", {Strand{1, 300}, Strand{0, 100}});
  ASSERT_TRUE(cable.activate());
  const QJsonObject device =
      firstListedDevice(QProcessEnvironment::systemEnvironment());
  const int out = channelNamed(device, "outputs", cable.playback(0));
  const int asked = channelNamed(device, "inputs", cable.capture(0));
  const int other = channelNamed(device, "inputs", cable.capture(1));
  ASSERT_GE(out, 0);
  const ProbeOutcome run =
      runProbe({"latency", "--device", device["name"].toString(), "--out",
                QString::number(out), "--in", QString::number(asked)},
               QProcessEnvironment::systemEnvironment());
  EXPECT_EQ(run.exitCode, 2) << run.out.constData();
  const QString says =
      QString("no signal on input %1; it came back on input %2")
          .arg(asked)
          .arg(other);
  EXPECT_TRUE(run.err.contains(says.toUtf8())) << run.err.constData();
  quorvel::testing::letNotificationsSettle();
}

}  // namespace
}  // namespace probe_test
