#include "QualityJob.h"

using quorvel::probe::QualityOutcome;
using quorvel::probe::QualityRequest;
using quorvel::probe::QualityWatch;

namespace quorvel::window {

void QualityJob::start(QualityRequest request) {
  run_.start(
      [this, request = std::move(request)](const auto &tell) {
        QualityWatch watch;
        watch.cancel = run_.cancelFlag();
        watch.stage = [this, &tell](const std::string &stage) {
          tell([this, stage] {
            if (events_.stage) events_.stage(stage);
          });
        };
        // The poll calls this every few milliseconds: only a new whole
        // percent is worth a call on the window's thread.
        int shown = -1;
        watch.played = [this, &tell, &shown](double fraction) {
          const int percent = int(fraction * 100.0);
          if (percent == shown) return;
          shown = percent;
          tell([this, percent] {
            if (events_.played) events_.played(percent);
          });
        };
        return measureQuality(request, watch);
      },
      [this](const QualityOutcome &outcome) {
        if (events_.finished) events_.finished(outcome);
      });
}

}  // namespace quorvel::window
