// The real quorvel-probe against the virtual device: what it lists, the
// round trip it measures against the device's unreported loopback delay,
// polarity and noise floor, the dropouts it finds where the device skips
// cycles, and the arguments it refuses before anything starts.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cmath>
#include <ostream>
#include <set>

#include "ProbeProcess.h"

namespace probe_test {
namespace {

// Defined above kLoop because globals in one source file are initialised in order, and kLoop
// copies this name.
const QString kDevice = "Quorvel Virtual Device";
// Output 0 comes back on input 4; input 3 is silence.
const QStringList kLoop = {"--device", kDevice, "--out", "0", "--in", "4"};
// Frames per second. It turns the times in these tests into frame counts: 3 seconds are 144000
// frames.
constexpr double kRate = 48000;

// Picks the entry by its driver, not its name, so a wrong name shows up as a failed check on the
// name. Returns the first match, or an empty object when there is none, which the caller has to
// rule out before it reads fields.
QJsonObject virtualDeviceIn(const QJsonObject &listing) {
  for (const QJsonValue &device : listing["devices"].toArray())
    if (device["driver"].toString() == "virtual") return device.toObject();
  return {};
}

TEST(ProbeList, JsonShowsTheVirtualDeviceWithItsChannelsAndFigures) {
  const ProbeOutcome run = runProbe({"list", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  const QJsonObject device = virtualDeviceIn(run.json());
  // Missing fields read as 0, false or an empty string, so without this stop a missing device
  // would show up as a row of misleading mismatches.
  ASSERT_FALSE(device.isEmpty()) << run.out.constData();
  EXPECT_EQ(device["name"].toString(), kDevice);
  EXPECT_TRUE(device["opened"].toBool());
  EXPECT_EQ(device["sampleRate"].toDouble(), kRate);
  const QJsonObject buffer = device["buffer"].toObject();
  EXPECT_EQ(buffer["minimum"].toInt(), 32);
  EXPECT_EQ(buffer["maximum"].toInt(), 2048);
  EXPECT_EQ(buffer["preferred"].toInt(), 256);
  EXPECT_EQ(buffer["granularity"].toInt(), -1);
  // The sizes double from the minimum to the maximum, seven in all. The sweep test below counts on
  // the same seven.
  EXPECT_EQ(buffer["sweep"].toArray(),
            QJsonArray({32, 64, 128, 256, 512, 1024, 2048}));
  // 256 + 512 = 768 frames, three times the preferred buffer. The latency tests expect this factor
  // of three as the reported round trip at the other buffer sizes too.
  const QJsonObject latency = device["reportedLatency"].toObject();
  EXPECT_EQ(latency["input"].toInt(), 256);
  EXPECT_EQ(latency["output"].toInt(), 512);
  const QJsonArray inputs = device["inputs"].toArray();
  // Fatal, because the lines below index into the array. Six inputs make 5 the last valid channel
  // and four outputs make 3 the last, so the refusal table uses 6 and 4 as the first numbers out
  // of range.
  ASSERT_EQ(inputs.size(), 6);
  EXPECT_EQ(inputs[3]["name"].toString(), "Silence");
  EXPECT_EQ(inputs[4]["name"].toString(), "Loopback Out 1");
  EXPECT_EQ(inputs[4]["channel"].toInt(), 4);
  const QJsonArray outputs = device["outputs"].toArray();
  ASSERT_EQ(outputs.size(), 4);
  EXPECT_EQ(outputs[0]["name"].toString(), "Out 1");
  EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
}

TEST(ProbeList, TextNamesEveryChannelByItsNumber) {
  const ProbeOutcome run = runProbe({"list"});
  ASSERT_EQ(run.exitCode, 0);
  const QString text = QString::fromUtf8(run.out);
  EXPECT_TRUE(text.contains(kDevice + " (virtual)")) << text.toStdString();
  EXPECT_TRUE(text.contains("32 to 2048 frames, powers of two, preferred 256"));
  EXPECT_TRUE(text.contains("input 256, output 512 frames"));
  // The word boundary keeps the 4 from matching the end of a longer number such as 14, and the
  // newline makes sure nothing follows the name.
  EXPECT_TRUE(text.contains(QRegularExpression("\\b4  Loopback Out 1\\n")));
  // Channel numbers count from 0 while the device's own names count from 1, so channel 3 is Out 4.
  EXPECT_TRUE(text.contains(QRegularExpression("\\b3  Out 4\\n")));
}

// One latency run as JSON: its buffer entry and its first run.
struct LatencyFigures {
  // Kept whole so that the caller can check the exit status and show stderr when a run fails.
  ProbeOutcome outcome;
  // Holds the figures for one buffer size. Stays empty when the output has no buffers.
  QJsonObject buffer;
  // Only the first run. A test that uses --repeat has to read the others from the buffer entry.
  QJsonObject run;
};

// Runs latency on the loop with the given options and takes the first buffer and its first run
// from the JSON. It checks nothing itself: when the output has no buffers both objects stay empty,
// so callers assert the exit status before they trust a figure.
LatencyFigures measureLatency(const QStringList &extra) {
  LatencyFigures figures;
  figures.outcome =
      runProbe(QStringList{"latency"} + kLoop + extra + QStringList{"--json"});
  const QJsonArray buffers = figures.outcome.json()["buffers"].toArray();
  if (!buffers.isEmpty()) {
    figures.buffer = buffers[0].toObject();
    figures.run = figures.buffer["runs"].toArray()[0].toObject();
  }
  return figures;
}

// Gives -1 for a missing figure, which no expected value here comes near.
double measuredFrames(const QJsonObject &run) {
  return run["measured"].toObject()["frames"].toDouble(-1);
}
// The default of -1 matters most here: several cases expect an extra of 0, and a default of 0
// would let a missing figure pass as a perfect result.
double extraFrames(const QJsonObject &run) {
  return run["extra"].toObject()["frames"].toDouble(-1);
}
// A default of 0 is enough here, since the expected value is three buffers and so never 0.
int reportedFrames(const QJsonObject &buffer) {
  return buffer["reported"].toObject()["frames"].toInt();
}

// The delay stays text so that the same characters go to the command line, into the expected value
// and into the test's name, with no rounding or reformatting on the way.
struct DelayCase {
  int buffer;
  const char *delay;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter when a case fails,
// in place of a dump of raw bytes.
void PrintTo(const DelayCase &c, std::ostream *os) {
  *os << c.buffer << " frames, delay " << c.delay;
}

class ProbeUnreportedDelay : public testing::TestWithParam<DelayCase> {};

TEST_P(ProbeUnreportedDelay, MeasuredIsReportedPlusTheDelayToAThousandth) {
  const DelayCase c = GetParam();
  const LatencyFigures f =
      measureLatency({"--buffer", QString::number(c.buffer), "--set",
                      QString("loopback-delay=%1").arg(c.delay)});
  ASSERT_EQ(f.outcome.exitCode, 0) << f.outcome.err.constData();
  const double delay = std::atof(c.delay);
  // Confirms that the device really ran at the requested size. The expected round trip is worked
  // out from that size, so another one would make the figures below meaningless.
  EXPECT_EQ(f.buffer["cycleFrames"].toInt(), c.buffer);
  EXPECT_EQ(reportedFrames(f.buffer), 3 * c.buffer);
  EXPECT_EQ(f.run["status"].toString(), "ok");
  EXPECT_EQ(f.run["polarity"].toString(), "upright");
  EXPECT_NEAR(measuredFrames(f.run), 3 * c.buffer + delay, 0.001);
  EXPECT_NEAR(extraFrames(f.run), delay, 0.001);
  // The cross-check is held only to one frame, a thousand times looser than the main figure. It
  // guards against a main figure that is precise but wrong by whole frames.
  EXPECT_NEAR(f.run["crossCheck"].toObject()["frames"].toDouble(),
              3 * c.buffer + delay, 1.0);
  // Only recorded in the test report; no limit is set on how long a result may take.
  RecordProperty("seconds_to_result",
                 std::to_string(f.run["seconds"].toDouble()));
}

// Crosses the smallest, preferred and largest buffer with no delay, a short one and a long one,
// the last two with a fraction of a frame, so that rounding to whole frames would fail.
INSTANTIATE_TEST_SUITE_P(
    BuffersAndDelays, ProbeUnreportedDelay,
    testing::Values(DelayCase{32, "0"}, DelayCase{256, "0"},
                    DelayCase{2048, "0"}, DelayCase{32, "12.37"},
                    DelayCase{256, "12.37"}, DelayCase{2048, "12.37"},
                    DelayCase{32, "1000.5"}, DelayCase{256, "1000.5"},
                    DelayCase{2048, "1000.5"}),
    [](const auto &info) {
      // Test names may not contain a dot, so 12.37 with a buffer of 32 becomes Buffer32Delay12_37.
      return "Buffer" + std::to_string(info.param.buffer) + "Delay" +
             QString(info.param.delay).replace('.', '_').toStdString();
    });

// Passes no --buffer, so the probe has to choose the preferred 256 by itself; 3 * 256 gives the
// 768. It also requires that a good run without --verbose leaves stderr empty.
TEST(ProbeLatency, PreferredSizeWithNoDelayMatchesTheReportedRoundTrip) {
  const LatencyFigures f = measureLatency({});
  ASSERT_EQ(f.outcome.exitCode, 0) << f.outcome.err.constData();
  EXPECT_EQ(f.buffer["bufferFrames"].toInt(), 256);
  EXPECT_NEAR(measuredFrames(f.run), 768.0, 0.001);
  EXPECT_NEAR(extraFrames(f.run), 0.0, 0.001);
  EXPECT_TRUE(f.outcome.err.isEmpty()) << f.outcome.err.constData();
}

// An inverted loop still counts as a success with status 0. Both methods must report the polarity,
// and the extra must stay as exact as with an upright loop.
TEST(ProbeLatency, InvertedLoopIsMeasuredAndSaidToBeInverted) {
  const LatencyFigures f =
      measureLatency({"--buffer", "256", "--set", "loopback-delay=12.37",
                      "--set", "loopback-polarity=inverted"});
  ASSERT_EQ(f.outcome.exitCode, 0) << f.outcome.err.constData();
  EXPECT_EQ(f.run["polarity"].toString(), "inverted");
  EXPECT_EQ(f.run["crossCheck"].toObject()["polarity"].toString(), "inverted");
  EXPECT_NEAR(extraFrames(f.run), 12.37, 0.001);
}

// Allows 0.01 frames, ten times the tolerance of the runs without added noise, and tries both ends
// of the buffer range. The level contains a space, which is fine because it travels as part of a
// single argument.
TEST(ProbeLatency, NoiseFloorAtMinus60dBFSKeepsTheFigureToAHundredth) {
  for (const char *buffer : {"32", "2048"}) {
    const LatencyFigures f =
        measureLatency({"--buffer", buffer, "--set", "loopback-delay=12.37",
                        "--set", "loopback-noise=-60 dBFS"});
    ASSERT_EQ(f.outcome.exitCode, 0) << f.outcome.err.constData();
    EXPECT_NEAR(extraFrames(f.run), 12.37, 0.01) << buffer;
  }
}

// Input 3 carries silence, so nothing can be measured. The JSON still has to be written despite
// status 2, and the status inside it has to agree with the exit status of the process.
TEST(ProbeLatency, MutedLoopIsNoSignalAndExitStatus2) {
  const ProbeOutcome run = runProbe(
      {"latency", "--device", kDevice, "--out", "0", "--in", "3", "--json"});
  EXPECT_EQ(run.exitCode, 2);
  ASSERT_EQ(run.errLines().size(), 1) << run.err.constData();
  EXPECT_TRUE(run.errLines()[0].contains("no signal")) << run.err.constData();
  const QJsonObject result = run.json()["buffers"][0]["runs"][0].toObject();
  EXPECT_EQ(result["status"].toString(), "no signal");
  // The field must be absent, not 0, so that a reader of the JSON cannot take a failed run for a
  // measurement.
  EXPECT_FALSE(result.contains("measured"));
  EXPECT_EQ(run.json()["exitStatus"].toInt(), 2);
}

// A device that keeps dropping cycles: the run names the xruns as its
// cause, and its JSON carries them with the frames analysed and the cycle
// sizes seen.
TEST(ProbeLatency, XrunsThatBreakTheSignalAreNamed) {
  const ProbeOutcome run =
      runProbe(QStringList{"latency"} + kLoop +
               QStringList{"--buffer", "256", "--timeout", "3", "--json",
                           "--set", "test-skip-cycle-every=7"});
  EXPECT_EQ(run.exitCode, 2) << run.out.constData();
  ASSERT_EQ(run.errLines().size(), 1) << run.err.constData();
  EXPECT_TRUE(
      run.errLines()[0].contains("xruns during the run broke the "
                                 "signal"))
      << run.err.constData();
  const QJsonObject result = run.json()["buffers"][0]["runs"][0].toObject();
  // A skip every 7 cycles of 256 frames comes about every 1792 frames, so 3 seconds at 48000 hold
  // about 80 of them. More than 10 leaves a wide margin.
  EXPECT_GT(result["xruns"].toInt(), 10);
  // More than one second of audio, which shows that the run kept listening through the xruns
  // instead of giving up at the first.
  EXPECT_GT(result["framesAnalysed"].toDouble(), 48000);
  // Skipped cycles must not show up as a changed cycle size: smallest and largest both stay at the
  // requested 256.
  EXPECT_EQ(result["cycleFrames"]["smallest"].toInt(), 256);
  EXPECT_EQ(result["cycleFrames"]["largest"].toInt(), 256);
}

TEST(ProbeLatency, ExtraBeyondTheLimitFailsWithStatus1) {
  const QStringList delayed = {"--buffer", "64", "--set",
                               "loopback-delay=12.37"};
  const ProbeOutcome over = runProbe(QStringList{"latency"} + kLoop + delayed +
                                     QStringList{"--max-extra", "12.3"});
  EXPECT_EQ(over.exitCode, 1) << over.out.constData();
  ASSERT_EQ(over.errLines().size(), 1);
  EXPECT_TRUE(over.errLines()[0].contains("--max-extra 12.3"));
  const ProbeOutcome within =
      runProbe(QStringList{"latency"} + kLoop + delayed +
               QStringList{"--max-extra", "12.4"});
  EXPECT_EQ(within.exitCode, 0) << within.err.constData();
}

// The expected mean is 3 * 64 = 192 reported frames plus the delay. The deviation bound requires
// the three runs to agree with one another, which a correct mean alone would not show.
TEST(ProbeLatency, RepeatsGiveStatisticsOverEveryRun) {
  const LatencyFigures f = measureLatency(
      {"--buffer", "64", "--repeat", "3", "--set", "loopback-delay=12.37"});
  ASSERT_EQ(f.outcome.exitCode, 0) << f.outcome.err.constData();
  EXPECT_EQ(f.buffer["runs"].toArray().size(), 3);
  const QJsonObject measured = f.buffer["measured"].toObject();
  EXPECT_EQ(measured["count"].toInt(), 3);
  EXPECT_NEAR(measured["mean"].toDouble(), 192 + 12.37, 0.001);
  EXPECT_LE(measured["minimum"].toDouble(), measured["mean"].toDouble());
  EXPECT_GE(measured["maximum"].toDouble(), measured["mean"].toDouble());
  EXPECT_LT(measured["deviation"].toDouble(), 0.001);
}

TEST(ProbeLatency, CsvHasAHeaderAndOneLinePerRun) {
  const ProbeOutcome run =
      runProbe(QStringList{"latency"} + kLoop +
               QStringList{"--buffer", "128", "--repeat", "2", "--csv", "--set",
                           "loopback-delay=1000.5"});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  const QStringList lines =
      QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
  // One header and two runs. Empty parts are skipped in the split, so the newline at the end does
  // not count as a fourth line.
  ASSERT_EQ(lines.size(), 3) << run.out.constData();
  const QStringList header = lines[0].split(',');
  // The figures are looked up by column name, so columns may move. indexOf gives -1 for a missing
  // name, hence the two assertions before the results serve as indexes.
  const qsizetype measured = header.indexOf("measured_frames");
  const qsizetype extra = header.indexOf("extra_frames");
  ASSERT_GE(measured, 0);
  ASSERT_GE(extra, 0);
  for (int i = 1; i <= 2; ++i) {
    const QStringList fields = lines[i].split(',');
    ASSERT_EQ(fields.size(), header.size()) << lines[i].toStdString();
    // The first two columns are read by position: the buffer size, then the run number counted
    // from 1. The measured figure is 3 * 128 = 384 plus 1000.5, so 1384.5.
    EXPECT_EQ(fields[0], "128");
    EXPECT_EQ(fields[1], QString::number(i));
    EXPECT_NEAR(fields[measured].toDouble(), 384 + 1000.5, 0.001);
    EXPECT_NEAR(fields[extra].toDouble(), 1000.5, 0.001);
  }
}

TEST(ProbeLatency, SweepMeasuresEverySizeAndPlotsThem) {
  // Removes the folder and the plot in it when the test ends, so it must outlive the image loading
  // below.
  QTemporaryDir dir;
  const QString plot = dir.filePath("sweep.png");
  const ProbeOutcome run =
      runProbe(QStringList{"latency"} + kLoop +
               QStringList{"--sweep", "--json", "--plot", plot, "--set",
                           "loopback-delay=12.37"});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  RecordProperty("sweep_seconds", std::to_string(run.seconds));
  const QJsonArray buffers = run.json()["buffers"].toArray();
  ASSERT_EQ(buffers.size(), 7);
  // Doubles on each pass, so the entries must come in rising order: 32 with a mean of 108.37
  // first, 2048 with 6156.37 last.
  int expected = 32;
  for (const QJsonValue &b : buffers) {
    EXPECT_EQ(b["bufferFrames"].toInt(), expected);
    EXPECT_NEAR(b["measured"]["mean"].toDouble(), 3 * expected + 12.37, 0.001);
    expected *= 2;
  }
  QImage image(plot);
  // The image is null when the file is missing or cannot be decoded, and the pixel loop needs a
  // real one.
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(960, 600));
  // Both series are drawn in their own colours over the white page.
  std::set<QRgb> colours;
  int reddish = 0, bluish = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      colours.insert(c.rgb());
      // Adds 1 for a strong red pixel. White fails the test on green and blue and black fails it
      // on red, so neither page nor dark text is counted.
      reddish += c.red() > 180 && c.green() < 90 && c.blue() < 90;
      bluish += c.blue() > 170 && c.red() < 80 && c.green() < 120;
    }
  // An empty white page would give one colour and no red or blue. The counts are lower bounds,
  // which leaves the exact drawing free.
  EXPECT_GT(colours.size(), 20u);
  EXPECT_GT(reddish, 500);
  EXPECT_GT(bluish, 150);
}

// Exactly two lines, the start before the stop. The refusal tests rely on this wording: they take
// the absence of "started" as the sign that no stream was opened.
TEST(ProbeLatency, VerboseTellsEachStartAndStopOnStderr) {
  const ProbeOutcome run =
      runProbe(QStringList{"latency"} + kLoop +
               QStringList{"--buffer", "512", "--verbose"});
  ASSERT_EQ(run.exitCode, 0);
  const QStringList lines = run.errLines();
  ASSERT_EQ(lines.size(), 2) << run.err.constData();
  EXPECT_TRUE(lines[0].contains("started " + kDevice + " at 512 frames"));
  EXPECT_TRUE(lines[1].contains("stopped"));
}

// The name becomes the test's name, so it must be unique and made of letters and digits. The last
// field is a part of the expected message, not the whole line.
struct BadArguments {
  const char *name;
  QStringList arguments;
  const char *says;
};

void PrintTo(const BadArguments &c, std::ostream *os) {
  *os << c.arguments.join(' ').toStdString();
}

class ProbeRefuses : public testing::TestWithParam<BadArguments> {};

// Each with --verbose, which tells every start: none may come.
TEST_P(ProbeRefuses, WithOneLineAndStatus2BeforeAnythingStarts) {
  const BadArguments c = GetParam();
  const ProbeOutcome run = runProbe(c.arguments + QStringList{"--verbose"});
  EXPECT_EQ(run.exitCode, 2);
  const QStringList lines = run.errLines();
  ASSERT_EQ(lines.size(), 1) << run.err.constData();
  EXPECT_TRUE(lines[0].contains(c.says)) << lines[0].toStdString();
  EXPECT_FALSE(run.err.contains("started"));
  // Nothing may reach stdout, so a script that reads the results never gets half an answer from a
  // refused command.
  EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
}

// Has no device or channels, so that a case can bring its own wrong ones or add kLoop for valid
// ones.
const QStringList kLatency = {"latency"};
// Already has a valid --seconds, without which the probe would complain about that and not about
// the fault under test.
const QStringList kDropouts = {"dropouts", "--seconds", "1"};

// Limits are tried close to the edge where it tells something: buffers of 16 and 4096 are the
// powers of two just outside 32 to 2048, while 100 lies inside the range but is no power of two.
// For --seconds, 0 and 1e-6 are told apart: the first is not above 0, the second is but falls
// short of the minimum of 0.1.
INSTANTIATE_TEST_SUITE_P(
    Table, ProbeRefuses,
    testing::Values(
        BadArguments{"UnknownDeviceName",
                     kLatency + QStringList{"--device", "No Such Card", "--out",
                                            "0", "--in", "4"},
                     "no device named 'No Such Card'"},
        BadArguments{
            "DeviceIndexOutOfRange",
            kLatency + QStringList{"--device", "99", "--out", "0", "--in", "4"},
            "no device 99"},
        BadArguments{"OutputOutOfRange",
                     kLatency + QStringList{"--device", kDevice, "--out", "4",
                                            "--in", "4"},
                     "output channel 4 is out of range"},
        BadArguments{"InputOutOfRange",
                     kDropouts + QStringList{"--device", kDevice, "--out", "0",
                                             "--in", "6"},
                     "input channel 6 is out of range"},
        BadArguments{"NegativeChannel",
                     kLatency + QStringList{"--device", kDevice, "--out=-1",
                                            "--in", "4"},
                     "--out takes a whole number of at least 0"},
        BadArguments{"BufferNotAPowerOfTwo",
                     kLatency + kLoop + QStringList{"--buffer", "100"},
                     "does not take a buffer of 100 frames"},
        BadArguments{"BufferTooLarge",
                     kDropouts + kLoop + QStringList{"--buffer", "4096"},
                     "does not take a buffer of 4096 frames"},
        BadArguments{"BufferTooSmall",
                     kLatency + kLoop + QStringList{"--buffer", "16"},
                     "does not take a buffer of 16 frames"},
        BadArguments{"UnknownSetting",
                     kLatency + kLoop + QStringList{"--set", "warp=9"},
                     "refuses setting warp=9"},
        BadArguments{
            "SettingOutOfRange",
            kLatency + kLoop + QStringList{"--set", "loopback-delay=2000.5"},
            "refuses setting loopback-delay=2000.5"},
        BadArguments{"SettingWithoutValue",
                     kLatency + kLoop + QStringList{"--set", "loopback-delay"},
                     "--set takes ID=VALUE"},
        BadArguments{"MissingInput",
                     kLatency + QStringList{"--device", kDevice, "--out", "0"},
                     "latency needs --in"},
        BadArguments{"MissingSeconds", QStringList{"dropouts"} + kLoop,
                     "dropouts needs --seconds"},
        BadArguments{"ZeroSeconds",
                     QStringList{"dropouts", "--seconds", "0"} + kLoop,
                     "--seconds takes a number above 0"},
        // Times that would overflow a clock, or are too short to hear.
        // The plot's file is checked before the sweep, not after it.
        BadArguments{"PlotUnwritable",
                     kLatency + kLoop +
                         QStringList{"--sweep", "--plot",
                                     "/nonexistent-folder/sweep.png"},
                     "could not write the plot to /nonexistent-folder/"
                     "sweep.png"},
        BadArguments{
            "PlotInAFormatNotWritten",
            kLatency + kLoop + QStringList{"--sweep", "--plot", "sweep.gif"},
            "--plot writes .png, .jpg or .bmp, not 'sweep.gif'"},
        BadArguments{"HugeSeconds",
                     QStringList{"dropouts", "--seconds", "1e10"} + kLoop,
                     "--seconds takes a number above 0 to 86400, not '1e10'"},
        BadArguments{"HugestSeconds",
                     QStringList{"dropouts", "--seconds", "1e300"} + kLoop,
                     "--seconds takes a number above 0 to 86400"},
        BadArguments{"TinySeconds",
                     QStringList{"dropouts", "--seconds", "1e-6"} + kLoop,
                     "--seconds takes at least 0.1"},
        BadArguments{"HugeTimeout",
                     kLatency + kLoop + QStringList{"--timeout", "1e10"},
                     "--timeout takes a number above 0 to 3600"},
        BadArguments{"HugeWarmup",
                     kLatency + kLoop + QStringList{"--warmup", "1e300"},
                     "--warmup takes a number from 0 to 3600"},
        BadArguments{"ZeroRepeats",
                     kLatency + kLoop + QStringList{"--repeat", "0"},
                     "--repeat takes a whole number of at least 1"},
        BadArguments{
            "SweepAndBuffer",
            kLatency + kLoop + QStringList{"--sweep", "--buffer", "256"},
            "--buffer and --sweep exclude each other"},
        BadArguments{"PlotWithoutAName",
                     kLatency + kLoop + QStringList{"--sweep", "--plot", ""},
                     "--plot needs a file name"},
        BadArguments{"PlotWithoutSweep",
                     kLatency + kLoop + QStringList{"--plot", "x.png"},
                     "--plot draws a sweep"},
        BadArguments{"JsonAndCsv",
                     kLatency + kLoop + QStringList{"--json", "--csv"},
                     "--json and --csv exclude each other"},
        BadArguments{"OptionOfAnotherCommand",
                     kDropouts + kLoop + QStringList{"--sweep"},
                     "--sweep is not an option of dropouts"},
        BadArguments{"UnknownOption", kLatency + kLoop + QStringList{"--loud"},
                     "Unknown option 'loud'"},
        BadArguments{"UnknownCommand", QStringList{"measure"},
                     "unknown command 'measure'"},
        BadArguments{"NoCommand", QStringList{}, "no command given"}),
    [](const auto &info) { return std::string(info.param.name); });

// A dropouts run as JSON.
QJsonObject listenForDropouts(const QStringList &extra, int expectedStatus) {
  const ProbeOutcome run =
      runProbe(QStringList{"dropouts"} + kLoop + extra + QStringList{"--json"});
  // Not fatal, because a fatal assertion cannot be used in a function that returns a value. After
  // a mismatch the caller still goes on with whatever JSON was printed.
  EXPECT_EQ(run.exitCode, expectedStatus) << run.err.constData();
  return run.json();
}

struct SkipCase {
  int buffer;
  int every;
  const char *seconds;
};

void PrintTo(const SkipCase &c, std::ostream *os) {
  *os << c.buffer << " frames, every " << c.every;
}

class ProbeSkippedCycles : public testing::TestWithParam<SkipCase> {};

// Works out from the settings where the skips must lie and compares them with the events found.
// One skip near the end of the recording may or may not be reported, so the counts of xruns and
// events have a lower and an upper bound.
TEST_P(ProbeSkippedCycles, EachSkipIsFoundWithinOneBufferOfWhereItWas) {
  const SkipCase c = GetParam();
  const QJsonObject json = listenForDropouts(
      {"--buffer", QString::number(c.buffer), "--seconds", c.seconds, "--set",
       QString("test-skip-cycle-every=%1").arg(c.every)},
      0);
  const auto analysed = std::uint64_t(json["framesAnalysed"].toDouble());
  // Skip k (cycle k * N) loses that cycle's input: the input has then seen
  // k * N - (k - 1) cycles.
  std::vector<double> skips;
  for (std::uint64_t k = 1;; ++k) {
    // With a buffer of 256 and a skip every 100 cycles, the first is at 100 * 256 = 25600 and the
    // second at (200 - 1) * 256 = 50944, one buffer earlier than 2 * 25600 because the first
    // skip's input never arrived.
    const std::uint64_t frame = (k * c.every - (k - 1)) * c.buffer;
    // Skips within eight buffers of the end are not demanded, since what follows them may not have
    // been analysed in full.
    if (frame + 8 * c.buffer >= analysed) break;
    skips.push_back(double(frame));
  }
  // Without a skip to look for, the loop below would check nothing and the test would pass.
  ASSERT_FALSE(skips.empty());
  const QJsonArray events = json["events"].toArray();
  const auto xruns = json["xruns"].toInt();
  EXPECT_GE(std::size_t(xruns), skips.size());
  EXPECT_LE(std::size_t(xruns), skips.size() + 1);
  // A buffer longer than the tone's cycle lets the tone settle between the
  // input's lost buffer and the silence the skipped output adds a round
  // trip (two buffers) later: two events a skip. Shorter, one pop.
  const bool apart = c.buffer > json["tone"]["periodFrames"].toInt();
  const std::size_t each = apart ? 2 : 1;
  // Fatal, because the loop reads up to index each * skips.size() - 1.
  ASSERT_GE(std::size_t(events.size()), each * skips.size());
  for (std::size_t k = 0; k < skips.size(); ++k) {
    const QJsonValue event = events[qsizetype(each * k)];
    EXPECT_NEAR(event["frame"].toDouble(), skips[k], double(c.buffer))
        << "skip " << k + 1;
    // A single pop is checked for its position only; its kind is left open.
    if (!apart) continue;
    EXPECT_EQ(event["kind"].toString(), "dropped") << "skip " << k + 1;
    const QJsonValue back = events[qsizetype(each * k + 1)];
    EXPECT_EQ(back["kind"].toString(), "added") << "skip " << k + 1;
    // Much tighter than the first event's tolerance of a whole buffer. With 2048 and every 25, the
    // first skip is at 51200 and its added silence must start within 2 frames of 55296.
    EXPECT_NEAR(back["frame"].toDouble(), skips[k] + 2 * c.buffer, 2.0);
    EXPECT_EQ(back["frames"].toInt(), c.buffer);
  }
  // Nothing else: at most one more, for a skip too near the end to settle.
  EXPECT_LE(std::size_t(events.size()), each * (skips.size() + 1));
  // The dropout total counts events, not skips, so a skip that shows up as dropped and added
  // counts twice.
  EXPECT_EQ(json["dropouts"].toInt(), events.size());
}

// The largest buffer runs for 6 seconds because its skips lie about 50000 frames apart: 3 seconds
// would leave only two far enough from the end, 6 seconds give five.
INSTANTIATE_TEST_SUITE_P(BuffersAndPeriods, ProbeSkippedCycles,
                         testing::Values(SkipCase{32, 1000, "3"},
                                         SkipCase{64, 333, "3"},
                                         SkipCase{256, 100, "3"},
                                         SkipCase{2048, 25, "6"}),
                         [](const auto &info) {
                           return "Buffer" + std::to_string(info.param.buffer) +
                                  "Every" + std::to_string(info.param.every);
                         });

// Passes a limit of 0 and still expects status 0, so reaching the limit is allowed and only
// exceeding it fails.
TEST(ProbeDropouts, ACleanLoopHasNoDropoutAndNoXrun) {
  const QJsonObject json = listenForDropouts(
      {"--buffer", "32", "--seconds", "3", "--max-dropouts", "0"}, 0);
  // Checked next to the zero counts, so that a run that never locked on to the tone cannot pass
  // for a clean one.
  EXPECT_TRUE(json["locked"].toBool());
  EXPECT_EQ(json["dropouts"].toInt(), 0);
  EXPECT_EQ(json["xruns"].toInt(), 0);
  EXPECT_GE(json["secondsAnalysed"].toDouble(), 3.0);
  // The tones (0.5 and three of 0.05) come back whole: their peak, 0.640.
  EXPECT_NEAR(json["inputPeak"].toDouble(), 0.640, 0.001);
}

TEST(ProbeDropouts, CsvOfACleanRunCarriesTheRunsFigures) {
  const ProbeOutcome run =
      runProbe(QStringList{"dropouts"} + kLoop +
               QStringList{"--buffer", "64", "--seconds", "1", "--csv"});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  const QStringList lines =
      QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
  // A header and a single line: without dropouts there are no event lines, only the one of kind
  // "run" that carries the totals.
  ASSERT_EQ(lines.size(), 2) << run.out.constData();
  const QStringList header = lines[0].split(',');
  const QStringList fields = lines[1].split(',');
  ASSERT_EQ(fields.size(), header.size());
  // Finds a value by its column's name, so the order of columns is free. The size check above
  // ensures that a header index also fits the data line.
  auto field = [&](const char *name) { return fields[header.indexOf(name)]; };
  EXPECT_EQ(field("kind"), "run");
  EXPECT_EQ(field("tone_period_frames"), "601");
  EXPECT_EQ(field("locked"), "1");
  EXPECT_EQ(field("xruns"), "0");
  EXPECT_EQ(field("cycle_frames_largest"), "64");
  // At least the one second asked for, at 48000 frames a second.
  EXPECT_GE(field("frames").toLongLong(), 48000);
}

// Two seconds are 96000 frames, and the skips fall at 25600, 50944 and 76288. At this buffer size
// each gives one event, so about three stand against a limit of 1.
TEST(ProbeDropouts, MoreThanTheLimitFailsWithStatus1) {
  const ProbeOutcome run =
      runProbe(QStringList{"dropouts"} + kLoop +
               QStringList{"--buffer", "256", "--seconds", "2", "--set",
                           "test-skip-cycle-every=100", "--max-dropouts", "1"});
  EXPECT_EQ(run.exitCode, 1) << run.out.constData();
  ASSERT_EQ(run.errLines().size(), 1);
  EXPECT_TRUE(run.errLines()[0].contains("exceed --max-dropouts 1"));
}

// Silence from start to end must be reported as no signal with status 2, not as one long dropout
// or as a clean run.
TEST(ProbeDropouts, MutedLoopIsNoSignalAndExitStatus2) {
  const ProbeOutcome run = runProbe({"dropouts", "--device", kDevice, "--out",
                                     "0", "--in", "3", "--seconds", "1"});
  EXPECT_EQ(run.exitCode, 2);
  ASSERT_EQ(run.errLines().size(), 1);
  EXPECT_TRUE(run.errLines()[0].contains("no signal"));
}

}  // namespace
}  // namespace probe_test
