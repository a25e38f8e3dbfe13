// One runner per command. Each writes its results to stdout and answers the
// exit status with its reason; bad arguments are found before any device
// starts.
#pragma once

#include "ExitStatus.h"
#include "ProbeOptions.h"

namespace quorvel::probe {

Verdict runList(const ProbeOptions &options);
Verdict runLatency(const ProbeOptions &options);
Verdict runDropouts(const ProbeOptions &options);
Verdict runMap(const ProbeOptions &options);
Verdict runQuality(const ProbeOptions &options);

}  // namespace quorvel::probe
