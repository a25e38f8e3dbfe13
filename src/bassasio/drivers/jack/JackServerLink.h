// Reaching a JACK server: which one the environment names, and opening a
// client on it without ever starting a server or printing anything.
#pragma once

#include <jack/jack.h>

#include <string>

namespace quorvel::bassasio::jack {

// The server libjack would pick: JACK_DEFAULT_SERVER, or its default.
struct JackServerAddress {
  std::string displayName;  // "default" when the environment names none
  bool named = false;       // passed to libjack explicitly when true
};

JackServerAddress serverFromEnvironment();

// Turns libjack's messages off for the whole process (they would reach the
// user's terminal on every failed open); idempotent.
void silenceJackMessages();

// A client on `server`, or null when no server answers.
jack_client_t *openJackClient(const char *clientName,
                              const JackServerAddress &server);

// libjack keeps one link to a server for the whole process and drops it only
// when its last client closes: a client opened while one of a dead server is
// still open would run on the dead server's memory. Devices report here when
// their server dies and when they close such a client.
void noteClientOfDeadServer();
void noteClientOfDeadServerClosed();
bool clientOfDeadServerOpen();

// Whether the libjack in use is PipeWire's.
bool isPipeWireJack();

}  // namespace quorvel::bassasio::jack
