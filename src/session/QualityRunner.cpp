/*
 * Measures one or two loops in a fixed chain: open and check the device, time each loop's round
 * trip, build the program, play and record it, analyse. The measured delays tie the steps
 * together: rounded to frames, they say where each segment lies in each loop's recording and how
 * far the recording must outlast the program. A step that fails puts its reason in the outcome's
 * refusal and ends the chain, so later steps can rely on earlier ones. The report fills up along
 * the way, and the verdict comes last, from the finished figures.
 */
#include "QualityRunner.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "DeviceSession.h"
#include "Intermodulation.h"
#include "Noise.h"
#include "NumberText.h"
#include "QualityLoop.h"
#include "QuietWatch.h"
#include "Text.h"
#include "ToneEstimate.h"
#include "ToneSet.h"
#include "Waiting.h"

namespace quorvel::probe {

namespace {

namespace q = measure::quality;

// Both variants fill the caller's struct, not a shared static one, but take their arguments in
// opposite order. With a four-digit year the text needs 20 characters and a null, within the 32.
std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &now);
#else
  gmtime_r(&now, &parts);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Without a flag to watch, a run can't be cancelled. Relaxed order is enough, as no other data is
// read on the strength of the flag.
bool cancelled(const QualityWatch &watch) {
  return watch.cancel && watch.cancel->load(std::memory_order_relaxed);
}

// Calling an empty std::function would throw, hence the test.
void tell(const QualityWatch &watch, const std::string &stage) {
  if (watch.stage) watch.stage(stage);
}

// The analysed stretch of `segment` on loop `loop`, as doubles.
std::vector<double> stretchOf(const std::vector<float> &recording,
                              const RecordedSegment &segment,
                              std::size_t loop) {
  // The start already includes this loop's delay, so the same index must pick both the recording
  // and the start. Nothing is clamped: the recording has to reach start + frames.
  const std::size_t start = segment.startPerLoop[loop];
  return {recording.begin() + std::ptrdiff_t(start),
          recording.begin() + std::ptrdiff_t(start + segment.frames)};
}

// Relies on report.segments matching program.segments index for index, and on complete recordings,
// one per loop. Figures whose segment isn't in the program stay unset. All but the crosstalk, and
// the second response kept for the channel match, come from loop 0.
void analyse(const QualityProgram &program, QualityReport &report,
             const std::vector<std::vector<float>> &recordings) {
  const double rate = program.sampleRate;
  // Kept until every segment is done, as the match needs both loops' responses.
  std::optional<q::ResponseFigures> secondResponse;
  for (std::size_t i = 0; i < program.segments.size(); ++i) {
    const Segment &segment = program.segments[i];
    const RecordedSegment &recorded = report.segments[i];
    const auto first = [&] { return stretchOf(recordings[0], recorded, 0); };
    switch (segment.kind) {
      case SegmentKind::gain: {
        const q::SineFit fit = q::fitSine(first(), segment.hz, rate);
        // Gain is the returned level minus the played one: a tone played at -12 dBFS that comes
        // back at -15 dBFS gives -3 dB.
        report.loopGainDb = q::dbOfRatio(fit.amplitude) - segment.levelDbfs;
        break;
      }
      case SegmentKind::response:
        // A response segment requires the program to hold its multitone; it is dereferenced
        // unchecked.
        report.response = q::analyseResponse(*program.multitone, first());
        if (recordings.size() > 1)
          secondResponse = q::analyseResponse(
              *program.multitone, stretchOf(recordings[1], recorded, 1));
        break;
      case SegmentKind::harmonics: {
        // Each call of first() copies the stretch, so one copy is kept for the three analyses.
        const std::vector<double> x = first();
        DistortionResult d;
        d.toneHz = segment.hz;
        d.levelDbfs = segment.levelDbfs;
        d.harmonics = q::analyseHarmonics(x, segment.hz, rate);
        const q::ThdnFigure thdn = q::analyseThdn(x, segment.hz, rate);
        d.thdnRatio = thdn.ratio;
        d.dcOffset = thdn.dc;
        report.distortion = d;
        report.spectrum = q::amplitudeSpectrum(x, rate);
        break;
      }
      case SegmentKind::noise:
        report.noise = q::analyseNoise(first(), rate);
        break;
      case SegmentKind::dynamicRange: {
        const q::ThdnFigure thdn =
            q::analyseThdn(first(), segment.hz, rate, q::Weighting::a);
        // The residue is measured against the -60 dBFS tone, so the tone's distance from full
        // scale is added back: a ratio of -50 dB gives 60 + 50 = 110 dB(A).
        report.dynamicRangeDbA = -kDynamicRangeDbfs - q::dbOfRatio(thdn.ratio);
        break;
      }
      case SegmentKind::smpte:
        report.smpteRatio = q::analyseSmpte(first(), rate).ratio;
        break;
      case SegmentKind::ccif:
        report.ccifRatio = q::analyseCcif(first(), rate).ratio;
        break;
      case SegmentKind::crosstalk: {
        // The slot must be 0 or 1 here; -1 would turn into a huge index. With slot 1 driven, the
        // entry names loop 1's output and loop 0's input, and each stretch is read at its own
        // loop's delay.
        const auto driven = std::size_t(segment.drivenSlot);
        const std::size_t silent = driven == 0 ? 1 : 0;
        report.crosstalk.push_back(
            {segment.hz, report.loops[driven].output,
             report.loops[silent].input,
             q::crosstalkDb(stretchOf(recordings[driven], recorded, driven),
                            stretchOf(recordings[silent], recorded, silent),
                            segment.hz, rate)});
        break;
      }
    }
  }
  // Stays empty with one loop or without the response.
  if (report.response && secondResponse)
    report.match =
        q::matchChannels(*report.response, *secondResponse, kMatchHz);
}

// A limit counts only if it was set and its figure was measured. Several can fail in one report;
// graver() combines them into one verdict.
Verdict judged(const QualityReport &report) {
  Verdict verdict;
  const QualityLimits &limits = report.limits;
  if (limits.maxThdnDb && report.distortion) {
    const double db = q::dbOfRatio(report.distortion->thdnRatio);
    // Negated rather than written as db > limit, so that a NaN figure fails too; a figure exactly
    // at the limit passes. The two checks below do the same.
    if (!(db <= *limits.maxThdnDb))
      verdict =
          graver(verdict, Verdict::failed("THD+N " + fixed(db, 2) +
                                          " dB exceeds --max-thdn " +
                                          generalNumber(*limits.maxThdnDb)));
  }
  if (limits.minDynamicRangeDb && report.dynamicRangeDbA &&
      !(*report.dynamicRangeDbA >= *limits.minDynamicRangeDb))
    verdict = graver(
        verdict,
        Verdict::failed("dynamic range " + fixed(*report.dynamicRangeDbA, 2) +
                        " dB(A) is below --min-dr " +
                        generalNumber(*limits.minDynamicRangeDb)));
  if (limits.maxDeviationDb && report.response &&
      !(report.response->deviationDb <= *limits.maxDeviationDb))
    verdict =
        graver(verdict, Verdict::failed("response deviation " +
                                        fixed(report.response->deviationDb, 2) +
                                        " dB exceeds --max-deviation " +
                                        generalNumber(*limits.maxDeviationDb)));
  return verdict;
}

// Plays the whole program once and records it; the failure, if any, and
// whether xruns caused it (`retry`).
std::optional<std::string> playProgram(
    DeviceSession &session, const QualityRequest &request, int frames,
    const QualityProgram &program, std::size_t recordFrames, double rate,
    const QualityWatch &watch, std::vector<std::vector<float>> &recordings,
    bool *retry) {
  // The stream works on this local object, so once started it must be stopped before the function
  // returns.
  QualityLoop loop;
  loop.prepare(program.outputs, request.outputs, request.inputs, recordFrames);
  std::string error;
  if (!session.start(frames, request.outputs, request.inputs, loop, &error))
    return error;
  // Until the inputs are quiet: the round trip's tail has gone, and a
  // server has got over the cycle or two it may miss as the client
  // activates.
  const Stopwatch waiting;
  // Bounds the wait: an input that never gets quiet delays the run by this long at most, and the
  // program is then played anyway.
  const double longest = measure::kUnambiguousFrames / rate + 0.25;
  const auto quiet = [&] {
    // Every input has to be quiet, each for at least one whole block: 512 frames, about 10.7 ms at
    // 48 kHz.
    for (std::size_t slot = 0; slot < request.inputs.size(); ++slot)
      if (loop.quietFrames(slot) < QuietWatch::kBlockFrames) return false;
    return true;
  };
  // A cancel or a lost device only ends the wait here; the polling loop below turns it into the
  // failure.
  while (!quiet() && waiting.seconds() < longest && !cancelled(watch) &&
         !session.lost())
    pollPause();
  // Read after the wait, so xruns while the stream settled don't count, and before arming, so none
  // during the recording is missed.
  const DWORD xrunsBefore = session.xruns();
  loop.arm();
  const Stopwatch running;
  // The recording's own length plus the allowance: 96000 frames at 48 kHz with a 3 s timeout give
  // 5 s.
  const double deadline =
      double(recordFrames) / rate + request.timing.timeoutSeconds;
  // From here on a failure is noted, not returned, so that every path reaches session.stop().
  std::optional<std::string> failure;
  while (loop.recordedFrames() < recordFrames) {
    pollPause();
    if (watch.played)
      watch.played(double(loop.recordedFrames()) / double(recordFrames));
    if (cancelled(watch)) {
      failure = kCancelled;
    } else if (auto lost = session.lost()) {
      failure = "the device was lost: " + *lost;
    } else if (running.seconds() > deadline) {
      failure = "the recording did not complete within " +
                generalNumber(deadline) + " s";
    }
    if (failure) break;
  }
  const DWORD xruns = session.xruns() - xrunsBefore;
  session.stop();
  // Checked before the xruns: a changed buffer size is reported as such and leaves `retry` unset,
  // so the program isn't played again for it.
  if (!failure && loop.smallestCycle() != loop.largestCycle())
    failure = "the buffer size changed during the run (" +
              number(loop.smallestCycle()) + " to " +
              number(loop.largestCycle()) + " frames)";
  if (!failure && xruns > 0) {
    failure = number(static_cast<long long>(xruns)) +
              " xruns during the run broke the recording";
    *retry = true;
  }
  // Cleared first, since another attempt reuses the same vector. The copies are made after a
  // failure too, in the order of the inputs.
  recordings.clear();
  for (std::size_t i = 0; i < request.inputs.size(); ++i)
    recordings.push_back(loop.recording(i));
  return failure;
}

}  // namespace

// Callers must check `refused` before using the figures: a refusal returns the report as far as it
// got.
QualityOutcome measureQuality(const QualityRequest &request,
                              const QualityWatch &watch) {
  QualityOutcome outcome;
  QualityReport &report = outcome.report;
  const std::size_t loops = request.outputs.size();
  // Outputs and inputs pair up by index, and the indexing below relies on at least one pair and at
  // most two.
  if (loops == 0 || loops > 2 || request.inputs.size() != loops) {
    outcome.refused = "--out and --in take one channel each, or a pair each";
    return outcome;
  }
  DeviceSession session(request.verbose);
  if (!openChecked(session, request.device, request.settings,
                   request.outputs[0], request.inputs[0], &outcome.refused))
    return outcome;
  if (loops > 1 && !session.checkChannels(request.outputs[1], request.inputs[1],
                                          &outcome.refused))
    return outcome;
  const int frames = request.bufferFrames > 0
                         ? request.bufferFrames
                         : session.facts().buffers.preferred;
  if (!session.checkBuffer(frames, &outcome.refused)) return outcome;

  report.device = session.facts();
  report.bufferFrames = frames;
  report.levels = request.levels;
  report.selection = request.selection;
  report.limits = request.limits;
  report.version = request.version;
  report.measuredAt = utcNow();

  // The round trip on each loop first: it finds the delay the recording
  // is read at, and says why a loop cannot be measured.
  const Stopwatch roundTrips;
  // Each runner lives for one pass, so it is gone before the next loop is measured or the program
  // starts. One run is asked for, which is why the front one is the result.
  for (std::size_t i = 0; i < loops; ++i) {
    tell(watch, "round trip, output " + number(request.outputs[i]) +
                    " to input " + number(request.inputs[i]));
    LatencyRunner runner(session, request.outputs[i], request.inputs[i],
                         request.timing, watch.cancel);
    const BufferMeasurement measured = runner.measure(frames, 1);
    if (runner.deviceFailure()) {
      outcome.refused = *runner.deviceFailure();
      return outcome;
    }
    const LatencyRun &run = measured.runs.front();
    if (!run.hasFigure()) {
      outcome.refused = "the loop from output " + number(request.outputs[i]) +
                        " to input " + number(request.inputs[i]) +
                        " cannot be measured: " + run.failure;
      return outcome;
    }
    report.loops.push_back(
        {request.outputs[i], request.inputs[i], run.result.frames});
    report.sampleRate = measured.sampleRate;
  }

  report.roundTripSeconds = roundTrips.seconds();
  std::optional<QualityProgram> program = buildQualityProgram(
      report.sampleRate, request.selection, request.levels, int(loops));
  if (!program) {
    outcome.refused = "the sample rate " + generalNumber(report.sampleRate) +
                      " Hz is too low for the response's points";
    return outcome;
  }
  // Where each segment's stretch comes back, loop by loop.
  std::size_t longestDelay = 0;
  std::vector<std::size_t> delays;
  for (const QualityLoopPath &loop : report.loops) {
    // Stretches start on whole frames, so a round trip of 1234.6 frames is read at 1235.
    delays.push_back(std::size_t(std::lround(loop.roundTripFrames)));
    longestDelay = std::max(longestDelay, delays.back());
  }
  for (const Segment &segment : program->segments) {
    RecordedSegment recorded{segmentName(segment.kind),
                             segment.hz,
                             segment.drivenSlot,
                             segment.frames,
                             {}};
    for (std::size_t delay : delays)
      recorded.startPerLoop.push_back(segment.analysedStart() + delay);
    report.segments.push_back(recorded);
  }

  // A run that xruns broke is played again: its recording has a gap or a
  // repeat that no figure should carry.
  constexpr int kAttempts = 5;
  // The last frame played comes back a delay later, so the slowest loop sets the length: 96000
  // frames with delays of 480 and 512 need 96512.
  const std::size_t recordFrames = program->frames() + longestDelay;
  report.programAudioSeconds = double(recordFrames) / report.sampleRate;
  const Stopwatch playing;
  std::optional<std::string> failure;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    tell(watch, attempt == 0 ? "playing the program"
                             : "playing the program again (xruns)");
    bool retry = false;
    failure = playProgram(session, request, frames, *program, recordFrames,
                          report.sampleRate, watch, outcome.recordings, &retry);
    // Only a run broken by xruns is repeated. After the fifth such run its failure stands and
    // becomes the refusal.
    if (!failure || !retry) break;
  }
  report.playingSeconds = playing.seconds();
  if (failure) {
    outcome.refused = *failure;
    return outcome;
  }
  float peak = 0;
  for (const auto &recording : outcome.recordings)
    for (float x : recording) peak = std::max(peak, std::abs(x));
  report.inputPeakDbfs = q::dbOfRatio(peak);
  // A converter that clips stops a code short of full scale.
  if (peak >= 0.9999f) {
    outcome.refused = "the input clipped (peak " + dbfs(peak) +
                      " dBFS): lower the loop's gain or the levels";
    return outcome;
  }
  const Stopwatch analysing;
  analyse(*program, report, outcome.recordings);
  report.analysisSeconds = analysing.seconds();
  report.verdict = judged(report);
  return outcome;
}

}  // namespace quorvel::probe
