// alsa-lib and the libjack its jack plug-in loads both print to stderr on
// their own (every failed open of a jack PCM prints five lines). Quorvel's
// terminal shows neither.
#pragma once

namespace quorvel::bassasio::alsa {

// Turns alsa-lib's messages off for the whole process; idempotent.
void silenceAlsaMessages();

// Turns libjack's messages off before a PCM that may load it is opened:
// loads libjack if it is installed (the plug-in then shares that copy) and
// hands it no-op error and info functions. Idempotent; nothing happens where
// libjack is not installed.
void silencePluginMessages();

}  // namespace quorvel::bassasio::alsa
