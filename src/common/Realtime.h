// Marks a function that must be safe to call on an audio thread. Under the
// RealtimeSanitizer (clang -fsanitize=realtime) such a function reports every
// allocation, lock and blocking system call it reaches at run time; elsewhere
// the mark is only documentation.
#pragma once

#if defined(__clang__) && defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#define QUORVEL_NONBLOCKING [[clang::nonblocking]]
#endif
#endif

#ifndef QUORVEL_NONBLOCKING
#define QUORVEL_NONBLOCKING
#endif
