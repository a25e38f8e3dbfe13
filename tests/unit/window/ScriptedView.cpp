/*
 * Records what a presenter does to its view, so a test can check it afterwards. Most show and open
 * methods append a line to `calls`, some also or only overwrite fields holding the latest state,
 * so a test reads `calls` for order and the fields for the result. Work handed to post() waits in
 * a queue until the test's own thread calls pump() or pumpUntil(); only that queue is guarded by a
 * lock.
 */
#include "ScriptedView.h"

#include <thread>

namespace window_test {

namespace {

const char *colourName(LogColour colour) {
  switch (colour) {
    case LogColour::silver:
      return "silver";
    case LogColour::lime:
      return "lime";
    case LogColour::red:
      return "red";
    case LogColour::yellow:
      return "yellow";
  }
  return "?";
}

char lampLetter(LampState state) {
  switch (state) {
    case LampState::off:
      return 'o';
    case LampState::on:
      return 'l';
    case LampState::failed:
      return 'r';
  }
  return '?';
}

}  // namespace

// Keeps only entries that begin with "log ", then cuts those four characters, so "log red text"
// comes back as "red text". A `from` at or past the end gives an empty result.
std::vector<std::string> ScriptedView::logSince(std::size_t from) const {
  std::vector<std::string> lines;
  for (std::size_t i = from; i < calls.size(); ++i)
    if (calls[i].rfind("log ", 0) == 0) lines.push_back(calls[i].substr(4));
  return lines;
}

void ScriptedView::addLog(const std::string &text, LogColour colour) {
  calls.push_back(std::string("log ") + colourName(colour) + " " + text);
}

void ScriptedView::showLamp(Lamp lamp, LampState state) {
  lamps[std::size_t(lamp)] = lampLetter(state);
  calls.push_back("lamps " + lamps);
}

void ScriptedView::showList(ChannelList list,
                            const std::vector<std::string> &items,
                            bool isEnabled) {
  lists[int(list)] = items;
  enabled[int(list)] = isEnabled;
  // New items make an old row number meaningless, so each refill clears the selection; a caller
  // that wants a row selected must call selectListItem() afterwards.
  selected[int(list)] = -1;
  calls.push_back("list " + std::to_string(int(list)));
}

void ScriptedView::renameListItem(ChannelList list, int row,
                                  const std::string &text) {
  // at() throws for a row outside the list, and a negative row becomes a huge index and throws
  // too. Nothing is added to `calls`.
  lists[int(list)].at(std::size_t(row)) = text;
}

void ScriptedView::selectListItem(ChannelList list, int row) {
  selected[int(list)] = row;
}

void ScriptedView::showLatencies(const LatencyTexts &texts) {
  latencies = texts;
  calls.push_back("latencies " + texts.input + " " + texts.output + " " +
                  texts.total + " " + texts.bufferSize);
}

void ScriptedView::showLevels(const LevelText &left, const LevelText &right) {
  calls.push_back("levels " + left.caption + " " +
                  std::to_string(left.position) + " " + right.caption + " " +
                  std::to_string(right.position));
}

void ScriptedView::showMeasured(const std::string &text) { measured = text; }

void ScriptedView::showMeasureControls(const MeasureControls &shown) {
  controls = shown;
}

void ScriptedView::showWaiting(const std::string &text) {
  calls.push_back("waiting " + text);
}

void ScriptedView::openSweep(const std::string &status) {
  ++sweepsOpened;
  calls.push_back("sweep " + status);
}

void ScriptedView::showSweepStatus(const std::string &status, bool failure) {
  calls.push_back(std::string(failure ? "sweep failed " : "sweep status ") +
                  status);
}

void ScriptedView::showSweepReport(
    const quorvel::probe::LatencyReport &report) {
  sweepReport = report;
}

void ScriptedView::openQuality(const std::string &status) {
  ++qualityOpened;
  qualityStatus = status;
  qualityPercent = 0;
  qualityFailed = false;
  // Drops the report of an earlier opening, so a value here means one arrived since the latest
  // openQuality().
  qualityReport.reset();
  calls.push_back("quality " + status);
}

void ScriptedView::showQualityStatus(const std::string &status, int percent,
                                     bool failure) {
  qualityStatus = status;
  qualityPercent = percent;
  qualityFailed = failure;
  calls.push_back(std::string(failure ? "quality failed " : "quality status ") +
                  std::to_string(percent) + " " + status);
}

void ScriptedView::showQualityReport(
    const quorvel::probe::QualityReport &report) {
  qualityReport = report;
}

void ScriptedView::post(std::function<void()> call) {
  const std::lock_guard<std::mutex> hold(postedLock_);
  posted_.push_back(std::move(call));
}

void ScriptedView::pump() {
  std::deque<std::function<void()>> due;
  {
    const std::lock_guard<std::mutex> hold(postedLock_);
    // Takes the whole queue under the lock but runs it after release, so a posted call can itself
    // call post() without deadlocking. What it posts waits for the next pump().
    due.swap(posted_);
  }
  for (auto &call : due) call();
}

bool ScriptedView::pumpUntil(const std::function<bool()> &done,
                             std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Pumping comes before both checks, so even a zero deadline runs the queue once and tests
    // `done`.
    pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace window_test
