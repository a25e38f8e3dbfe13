/*
 * Each callback checks its arguments against what the fuzzer expects and aborts through
 * FUZZ_EXPECT at the first mismatch. The channel callback finds its expectations through the user
 * pointer, then touches the whole buffer and gives the scripted answer. The counters use relaxed
 * atomics because they only tally calls and order no other data.
 */
#include "CheckedCallbacks.h"

#include <cstring>

#include "FuzzCheck.h"

namespace quorvel::fuzz {

std::atomic<long> notificationsSeen{0};

DWORD checkedChannelProc(BOOL input, DWORD channel, void *buffer, DWORD length,
                         void *user) {
  auto &expected = *static_cast<ChannelExpectation *>(user);
  expected.calls.fetch_add(1, std::memory_order_relaxed);
  FUZZ_EXPECT((input != 0) == expected.input);
  FUZZ_EXPECT(channel == expected.channel);
  // Must come before the modulo and the division below, which would otherwise divide by zero.
  FUZZ_EXPECT(expected.frameBytes != 0);
  FUZZ_EXPECT(buffer != nullptr);
  // Whole frames of the group, one cycle's worth.
  FUZZ_EXPECT(length % expected.frameBytes == 0);
  FUZZ_EXPECT(length / expected.frameBytes == expected.frames);
  if (expected.callsIn) {
    FUZZ_EXPECT(BASS_ASIO_Stop() == BASS_ASIO_FALSE);
    FUZZ_EXPECT(BASS_ASIO_ErrorGetCode() == BASS_ASIO_ERROR_START);
  }
  auto *bytes = static_cast<unsigned char *>(buffer);
  if (input) {
    // Every byte readable (the address sanitizer checks).
    unsigned sum = 0;
    // The sum feeds the return value, so the compiler cannot drop the reads.
    for (DWORD i = 0; i < length; ++i) sum += bytes[i];
    return DWORD(sum & 1);  // ignored for inputs
  }
  // Every byte writable.
  std::memset(bytes, 0x3C, length);
  // For a length of 512, answer 2 gives 513 and answer 3 gives 511; values without a case give the
  // full 512.
  switch (expected.answer) {
    case 0:
      return 0;
    case 2:
      return length + 1;
    case 3:
      // Without the guard, a length of 0 would wrap round to 0xFFFFFFFF.
      return length > 0 ? length - 1 : 0;
    case 4:
      return 0xFFFFFFFFu;
    default:
      return length;
  }
}

void checkedNotifyProc(DWORD notify, void *) {
  FUZZ_EXPECT(notify == BASS_ASIO_NOTIFY_RESET ||
              notify == BASS_ASIO_NOTIFY_LOST ||
              notify == BASS_ASIO_NOTIFY_XRUN);
  FUZZ_EXPECT(BASS_ASIO_Init(0, 0) == BASS_ASIO_FALSE);
  FUZZ_EXPECT(BASS_ASIO_ErrorGetCode() == BASS_ASIO_ERROR_START);
  notificationsSeen.fetch_add(1, std::memory_order_relaxed);
}

BOOL checkedPanelPresenter(const char *title, void *user) {
  FUZZ_EXPECT(title != nullptr);
  BASS_ASIO_SETTINGINFO info;
  for (DWORD index = 0; BASS_ASIO_SettingGetInfo(index, &info); ++index) {
    // The search is bounded by the field's size, so a missing terminator fails here instead of
    // reading past the array.
    FUZZ_EXPECT(std::memchr(info.id, 0, sizeof info.id) != nullptr);
    FUZZ_EXPECT(std::memchr(info.value, 0, sizeof info.value) != nullptr);
  }
  // The loop ends on the first refused index, and this error shows that it ended because the index
  // was out of range.
  FUZZ_EXPECT(BASS_ASIO_ErrorGetCode() == BASS_ASIO_ERROR_ILLPARAM);
  return user ? *static_cast<BOOL *>(user) : BASS_ASIO_TRUE;
}

}  // namespace quorvel::fuzz
