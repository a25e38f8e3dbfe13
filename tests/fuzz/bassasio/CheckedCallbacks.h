// The application side the fuzzer installs: channel callbacks that check
// what the host hands them, a notification proc and a panel presenter. Each
// also calls back into the API where that must be refused.
#pragma once

#include <atomic>
#include <cstdint>

#include "BassASIO.h"

namespace quorvel::fuzz {

// What one channel's callback expects; set before Start, read by the
// device's cycle thread while started.
struct ChannelExpectation {
  bool input = false;
  DWORD channel = 0;
  // Zero for a channel that leads no group: its callback must not run.
  DWORD frameBytes = 0;
  DWORD frames = 0;  // the cycle size
  // What an output callback answers: 0 none, 1 all, 2 all and one more
  // byte, 3 a partial frame, 4 far too much.
  int answer = 1;
  // Calls BASS_ASIO_Stop from within the cycle, which must be refused.
  bool callsIn = false;
  std::atomic<long> calls{0};
};

DWORD checkedChannelProc(BOOL input, DWORD channel, void *buffer, DWORD length,
                         void *user);

// Counts deliveries; each must be one known notification.
void checkedNotifyProc(DWORD notify, void *user);
extern std::atomic<long> notificationsSeen;

// Reads the settings through the API, as a real panel would, and answers
// whatever `*user` (a BOOL) holds.
BOOL checkedPanelPresenter(const char *title, void *user);

}  // namespace quorvel::fuzz
