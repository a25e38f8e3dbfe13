// Makes every later system call of this process but exit_group end it, with
// exit status 1 + the call's number (capped at 254), so a test run in a
// forked child names the first call its code path made.
#pragma once

namespace rt_test {

inline constexpr int kNoSystemCall = 0;

// False if the kernel refused the filter.
bool trapEverySystemCallButExit();

}  // namespace rt_test
