// Reaching a JACK server: which one the environment names, and opening a
// client on it without ever starting a server or printing anything.
#pragma once

#include <jack/jack.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "DeadlineRunner.h"

namespace quorvel::bassasio::jack {

// The server libjack would pick: JACK_DEFAULT_SERVER, or its default.
struct JackServerAddress {
  std::string displayName;  // "default" when the environment names none
  bool named = false;       // passed to libjack explicitly when true
  // Why no client can be opened on it whatever runs, or null: libjack
  // overflows its own stack on a long server name ("stack smashing", from
  // about 265 bytes) instead of refusing it.
  const char *unusable = nullptr;
};

JackServerAddress serverFromEnvironment();

// Turns libjack's messages off for the whole process (they would reach the
// user's terminal on every failed open); idempotent.
void silenceJackMessages();

// The longest server name a jackd can serve under: its socket's path,
// "/dev/shm/jack_<name>_<uid>_0", must fit a Unix socket address.
std::size_t longestServerName();

// A client on `server`, or null when no server answers; `reason`, if given,
// then learns why in a few words ("no server"; static text).
jack_client_t *openJackClient(const char *clientName,
                              const JackServerAddress &server,
                              const char **reason = nullptr);

// libjack keeps one link to a server for the whole process and drops it only
// when its last client closes: a client opened while one of a dead server is
// still open would run on the dead server's memory. Devices report here when
// their server dies and when they close such a client.
void noteClientOfDeadServer();
void noteClientOfDeadServerClosed();
bool clientOfDeadServerOpen();

// How long a libjack call that adds or removes a client may take: jackd
// takes it up at its next cycle, a second at 8192 frames and 8 kHz.
inline constexpr std::chrono::milliseconds kServerCallDeadline{2500};

// Whether jackd's process behind `server` is stopped (SIGSTOP, a debugger):
// it then keeps its socket but answers nothing, and any libjack call on it
// waits until it runs again. Asks the kernel, never the server. False where
// no jackd socket is found (no server, PipeWire's).
bool serverProcessStopped(const JackServerAddress &server);

// Where looks for a server run, one runner for the whole process: a look
// still waiting on a stopped server holds libjack's process-wide open lock,
// so any open after it would wait behind it.
drivers::DeadlineRunner &serverLooks();

// Whether the libjack in use is PipeWire's.
bool isPipeWireJack();

}  // namespace quorvel::bassasio::jack
